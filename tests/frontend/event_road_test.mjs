// The road of event watching in Chromium, in the events world (events_support.mjs), against the
// rig: two events of three ready sheets each (the first one the size of the paper) on a rotation
// of photo and its twin. The size check previews every event on every printer in order and asks
// for the clipping approval; started with the existing sheets, each sheet reaches the rig once,
// the Queue drains, Print history lists the six attempts and the header's "Stop events" stops.
//
// usage: node event_road_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, pdfBytes, printerId, receivedJobs, waitFor } from './browser_support.mjs';
import { callsOf, chooseEvents, offerEvents, offerPrints, openEventsPage, runEventsTest, serviceEvent, servicePrint, viewTab } from './events_support.mjs';

const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', copies: '1' };
const QUEUES = ['photo', 'twin'];

async function rotationPresets(host) {
  const presets = [];
  for (const [name, queue] of [['Photo', 'photo'], ['Twin', 'twin']]) {
    const preset = await ipc(host, 'save_preset', {
      preset: { name, printerId: await printerId(host, queue), scalePercent: 100, offsetXMm: 0, offsetYMm: 0 },
    });
    await ipc(host, 'open_print_settings', { presetId: preset.id });
    presets.push(preset);
  }
  return presets;
}

async function chooseRotation(tab) {
  const rail = tab.getByRole('complementary', { name: 'Print settings and action' });
  await rail.getByRole('button', { name: 'Choose printer preset' }).click();
  await rail.getByRole('button', { name: 'Use preset Photo' }).click();
  await rail.getByRole('button', { name: '+ Add printer' }).click();
  await rail.getByRole('button', { name: 'Add preset Twin' }).click();
  return rail;
}

async function sizeCheck(tab, rail, presets) {
  await rail.getByRole('button', { name: 'Check sheet & print size' }).click();
  const source = tab.getByRole('region', { name: 'Event source' });
  await source.getByRole('heading', { name: 'Check print size' }).waitFor({ timeout: 120000 });
  const asked = (await callsOf(tab, 'live_events_preview')).map((call) => `${call.args.eventId}/${call.args.presetId}`);
  const [photo, twin] = presets.map((preset) => preset.id);
  check(JSON.stringify(asked) === JSON.stringify([`ev-1/${photo}`, `ev-1/${twin}`, `ev-2/${photo}`, `ev-2/${twin}`]), `four previews in order: ${asked}`);
  check((await source.locator('.cv-group-proof').count()) === 4, 'four group previews');
  check((await source.getByText('The printer cannot reach the paper edges.', { exact: false }).count()) === 1, 'the clipping verdict shows');
  const approval = source.getByRole('checkbox', { name: /I checked every event and printer preview — allow margin clipping/ });
  await approval.check();
  check(await approval.isChecked(), 'the approval box is ticked');
}

async function startAndWatch(tab, rail, shots) {
  await rail.getByRole('button', { name: /More options/ }).click();
  await rail.getByRole('checkbox', { name: /Include existing unprinted sheets/ }).check();
  await rail.getByRole('button', { name: 'Start monitoring & printing' }).click();
  const pill = tab.locator('.cv-event-workspace .cv-state-pill');
  check(await waitFor(async () => (await pill.textContent()) === 'Monitoring & printing', 30000), `the state says "Monitoring & printing": ${await pill.textContent()}`);
  const [start] = await callsOf(tab, 'live_events_start');
  const previews = (await callsOf(tab, 'live_events_preview')).length;
  check(start?.args.previewIds.length === previews && start.args.previewIds.every((id) => id.startsWith('event-preview-')), `start names the four previews: ${start?.args.previewIds}`);
  check(start?.args.previewId === start?.args.previewIds[0], 'the first is the preview id');
  check(start?.args.allowMarginClipping === true && start?.args.includeExisting === true, 'clipping allowed, the existing sheets included');
  check((await tab.getByText('Event watching', { exact: true }).count()) >= 1, 'the header says "Event watching"');
  await tab.screenshot({ path: join(shots, 'event-road-watching.png') });
}

function jobsAtTheRig(temp) {
  return QUEUES.map((queue) => receivedJobs(queue, temp).length);
}

await runEventsTest(import.meta.url, async ({ browser, desktop, serveSignedIn, shots, temp, hostFile }) => {
  const { service } = desktop;
  const paper = hostFile('paper', pdfBytes(1, 432, 576));
  await offerEvents(service, [serviceEvent('ev-1', 'Morning'), serviceEvent('ev-2', 'Evening')]);
  for (const [event, base] of [['ev-1', 10], ['ev-2', 20]]) {
    await offerPrints(service, event, [
      servicePrint(base + 1, { fileUrl: paper, contentType: 'application/pdf' }),
      servicePrint(base + 2),
      servicePrint(base + 3),
    ]);
  }
  const host = await serveSignedIn([
    { kind: 'print_settings', ok: true, options: SETTINGS },
    { kind: 'print_settings', ok: true, options: SETTINGS },
  ]);
  const presets = await rotationPresets(host);
  const before = jobsAtTheRig(temp);
  const tab = await openEventsPage(browser, host, desktop);
  await chooseEvents(tab, ['Morning', 'Evening']);
  const rail = await chooseRotation(tab);
  await sizeCheck(tab, rail, presets);
  await startAndWatch(tab, rail, shots);

  const printed = async () => jobsAtTheRig(temp).reduce((sum, count, at) => sum + count - before[at], 0);
  check(await waitFor(async () => (await printed()) >= 6, 240000), `six sheets reach the rig: ${await printed()}`);
  const perQueue = jobsAtTheRig(temp).map((count, at) => count - before[at]);
  check(JSON.stringify(perQueue) === '[3,3]', `three on each printer of the rotation: ${perQueue}`);
  const count = viewTab(tab, 'Queue').locator('.cv-tab-count');
  check(await waitFor(async () => (await count.textContent()) === '0', 30000), 'the Queue drains to 0');

  await viewTab(tab, 'Print history').click();
  const gallery = tab.locator('#panel-events .cv-sheet-gallery');
  const tags = gallery.locator('.cv-sheet-tile .status-tag');
  check(await waitFor(async () => (await tags.count()) === 6, 30000), `six attempts in Print history: ${await tags.count()}`);
  const labels = await tags.allTextContents();
  check(labels.every((label) => label === 'Sent to printer'), `each "Sent to printer": ${labels}`);
  const perQueueLater = jobsAtTheRig(temp).map((count, at) => count - before[at]);
  check(JSON.stringify(perQueueLater) === '[3,3]', `no sheet reached the rig twice: ${perQueueLater}`);

  await tab.getByRole('button', { name: 'Stop events' }).click();
  const pill = tab.locator('.cv-event-workspace .cv-state-pill');
  check(await waitFor(async () => (await pill.textContent()) === 'Stopped', 30000), '"Stop events" stops watching');
});
