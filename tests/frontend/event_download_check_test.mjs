// The download check in Chromium, in the events world (events_support.mjs), beside the rig: with
// the clipping approved, "Download only — do not print" starts a download check that never allows
// clipping; a new sheet passes the Queue and nothing reaches the rig. After a printing run, a new
// host on the same data and a new page: the first poll naming the event brings back the event,
// the rotation and download only (off), and a later change by the user stays.
//
// usage: node event_download_check_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, pdfBytes, printerId, receivedJobs, stopHost, waitFor } from './browser_support.mjs';
import { callsOf, chooseEvents, offerEvents, offerPrints, openEventsPage, runEventsTest, serviceEvent, servicePrint } from './events_support.mjs';

const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', copies: '1' };
// The most sheets the Queue tab ever counted.
const QUEUE_WATCH_SCRIPT = `
  window.__queueMost = 0;
  setInterval(() => {
    const count = Number(document.querySelector('.cv-event-top-tabs .cv-tab-count')?.textContent ?? 0);
    window.__queueMost = Math.max(window.__queueMost, count);
  }, 20);`;

function rail(tab) {
  return tab.getByRole('complementary', { name: 'Print settings and action' });
}

async function downloadCheck(tab, host, service, paper, temp, shots) {
  const side = rail(tab);
  await side.getByRole('button', { name: 'Choose printer preset' }).click();
  await side.getByRole('button', { name: 'Use preset Photo' }).click();
  await side.getByRole('button', { name: 'Check sheet & print size' }).click();
  const approval = tab.getByRole('checkbox', { name: /allow margin clipping/ });
  await approval.waitFor({ timeout: 120000 });
  await approval.check();
  await side.getByRole('button', { name: /More options/ }).click();
  await side.getByRole('checkbox', { name: /Download only — do not print/ }).check();
  const before = receivedJobs('photo', temp).length;
  await side.getByRole('button', { name: 'Start download check' }).click();
  const pill = tab.locator('.cv-event-workspace .cv-state-pill');
  check(await waitFor(async () => (await pill.textContent()) === 'Download check active', 30000), `"Download check active": ${await pill.textContent()}`);
  check((await tab.getByText('Event simulation', { exact: true }).count()) >= 1, 'the header says "Event simulation"');
  const [start] = await callsOf(tab, 'live_events_start');
  check(start?.args.simulate === true && start?.args.allowMarginClipping === false, `no clipping allowed although approved: ${JSON.stringify(start?.args)}`);

  // A new sheet once the check has looked at the event.
  const looked = async () => ((await ipc(host, 'live_events_state', { simulate: true })).eventStates ?? []).some((entry) => entry.lastCheckedAt);
  check(await waitFor(looked, 60000), 'the check looks at the event');
  await offerPrints(service, 'ev-1', [servicePrint(2), servicePrint(1, { fileUrl: paper, contentType: 'application/pdf' })]);
  const checked = async () => {
    const view = await ipc(host, 'live_events_state', { simulate: true });
    return (view.items ?? []).some((item) => item.sheet?.id === '2' && item.status === 'simulated');
  };
  check(await waitFor(checked, 120000), 'the new sheet is download-checked');
  check((await tab.evaluate(() => window.__queueMost)) >= 1, 'it passed the Queue');
  await tab.screenshot({ path: join(shots, 'event-download-check.png') });
  check(receivedJobs('photo', temp).length === before, 'nothing reached the rig');
  await tab.getByRole('button', { name: 'Stop events' }).click();
  check(await waitFor(async () => (await pill.textContent()) === 'Stopped', 30000), 'the check stops');

  // A printing run leaves the configuration the printing view carries.
  await side.getByRole('checkbox', { name: /Download only — do not print/ }).uncheck();
  await side.getByRole('button', { name: 'Start monitoring & printing' }).click();
  check(await waitFor(async () => (await pill.textContent()) === 'Monitoring & printing', 30000), 'a printing run starts');
  await tab.getByRole('button', { name: 'Stop events' }).click();
  check(await waitFor(async () => (await pill.textContent()) === 'Stopped', 30000), 'and stops');
}

async function broughtBack(tab) {
  const side = rail(tab);
  const trigger = tab.locator('.cv-event-workspace .cv-selection-trigger strong');
  check(await waitFor(async () => (await trigger.textContent()) === 'Gala', 30000), `the event comes back: ${await trigger.textContent()}`);
  check((await side.getByRole('button', { name: 'Change preset Photo' }).count()) === 1, 'the rotation comes back');
  check((await side.getByRole('button', { name: 'Start monitoring & printing' }).count()) === 1, 'download only comes back off, as the run left it');
  await side.getByRole('button', { name: /More options/ }).click();
  const downloadOnly = side.getByRole('checkbox', { name: /Download only — do not print/ });
  await downloadOnly.check();
  // The download-check view polled now names the event too; it is not taken over again.
  const polls = (await callsOf(tab, 'live_events_state')).length;
  await waitFor(async () => (await callsOf(tab, 'live_events_state')).length >= polls + 3);
  const last = (await callsOf(tab, 'live_events_state')).at(-1);
  check(last?.args.simulate === true, 'the polls follow the switch');
  check(await downloadOnly.isChecked(), 'the user’s change stays over later polls');
  check((await side.getByRole('button', { name: 'Start download check' }).count()) === 1, 'the start is a download check');
  check((await trigger.textContent()) === 'Gala', 'the selection stays');
}

await runEventsTest(import.meta.url, async ({ browser, desktop, serve, shots, temp, hostFile }) => {
  const { service } = desktop;
  const paper = hostFile('paper', pdfBytes(1, 432, 576));
  await offerEvents(service, [serviceEvent('ev-1', 'Gala')]);
  await offerPrints(service, 'ev-1', [servicePrint(1, { fileUrl: paper, contentType: 'application/pdf' })]);
  const dataDir = join(temp, 'kept-data');
  const first = await serve([{ kind: 'print_settings', ok: true, options: SETTINGS }], { args: desktop.hostArgs, dataDir });
  const photo = await ipc(first, 'save_preset', {
    preset: { name: 'Photo', printerId: await printerId(first, 'photo'), scalePercent: 100, offsetXMm: 0, offsetYMm: 0 },
  });
  await ipc(first, 'open_print_settings', { presetId: photo.id });
  const tab = await openEventsPage(browser, first, desktop, [QUEUE_WATCH_SCRIPT]);
  await chooseEvents(tab, ['Gala']);
  await downloadCheck(tab, first, service, paper, temp, shots);
  await tab.context().close();
  await stopHost(first);

  // The session stays in the keyring: the new page opens signed in.
  const second = await serve([], { args: desktop.hostArgs, dataDir });
  const again = await openEventsPage(browser, second, desktop, [], { signedIn: false });
  await broughtBack(again);
});
