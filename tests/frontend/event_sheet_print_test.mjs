// Printing one event sheet by hand in Chromium, in the events world (events_support.mjs), at the
// rig: from the sheet's preview to the print dialog, where a preset without print settings cannot
// be chosen, copies outside 1 to 99 keep "Preview print" disabled, the prepared image goes when
// the copies change, "Print 2 copies" sends one job of two copies and "View print history" lists
// the attempt. While watching, "Print this sheet…" is disabled.
//
// usage: node event_sheet_print_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, printerId, receivedJobs, receivedPages, waitFor } from './browser_support.mjs';
import { chooseEvents, offerEvents, offerPrints, openEventsPage, runEventsTest, serviceEvent, servicePrint, viewTab } from './events_support.mjs';

const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', copies: '1' };
const PREPARED = 'Prepared sheet with selected printer settings';

async function presets(host) {
  const photo = await ipc(host, 'save_preset', {
    preset: { name: 'Photo', printerId: await printerId(host, 'photo'), scalePercent: 100, offsetXMm: 0, offsetYMm: 0 },
  });
  await ipc(host, 'open_print_settings', { presetId: photo.id });
  await ipc(host, 'save_preset', {
    preset: { name: 'Bare', printerId: await printerId(host, 'twin'), scalePercent: 100, offsetXMm: 0, offsetYMm: 0 },
  });
}

async function openSheetPreview(tab) {
  const open = tab.getByRole('button', { name: 'Preview sheet-1.png', exact: true });
  await waitFor(async () => (await open.count()) === 1 && !(await open.isDisabled()), 60000);
  await open.click();
  const dialog = tab.locator('dialog.cv-sheet-dialog[open]');
  await dialog.waitFor();
  return dialog;
}

async function printDialog(tab, shots, temp) {
  const dialog = tab.locator('dialog.cv-sheet-print-dialog[open]');
  await dialog.waitFor();
  const choices = dialog.getByRole('group', { name: 'Sheet print presets' });
  check(await choices.getByRole('button', { name: 'Bare', exact: true }).isDisabled(), 'a preset without settings cannot be chosen');
  check((await choices.getByRole('button', { name: 'Photo', exact: true }).getAttribute('aria-pressed')) === 'true', 'the rotation’s first preset is chosen');
  const copies = dialog.getByRole('spinbutton', { name: 'Copies' });
  const preview = dialog.getByRole('button', { name: 'Preview print' });
  for (const value of ['', '0', '100', '2.5']) {
    await copies.fill(value);
    check(await preview.isDisabled(), `copies "${value}" keep "Preview print" disabled`);
  }
  await copies.fill('99');
  check(!(await preview.isDisabled()), 'copies 99 enable "Preview print"');

  await copies.fill('2');
  await preview.click();
  const image = dialog.getByRole('img', { name: PREPARED });
  check(await waitFor(async () => (await image.count()) === 1, 60000), 'the prepared image shows');
  check((await dialog.getByText('Scale: 100% · 1 page', { exact: true }).count()) === 1, '"Scale: 100% · 1 page"');
  await copies.fill('3');
  check((await image.count()) === 0, 'changing the copies removes the prepared image');
  await copies.fill('2');
  await preview.click();
  check(await waitFor(async () => (await image.count()) === 1, 60000), 'prepared again for two copies');
  const before = receivedJobs('photo', temp).length;
  await dialog.getByRole('button', { name: 'Print 2 copies' }).click();
  const receipt = dialog.getByRole('heading', { name: 'Sent to printer' });
  check(await waitFor(async () => (await receipt.count()) === 1, 60000), 'the receipt says "Sent to printer"');
  await tab.screenshot({ path: join(shots, 'event-sheet-print-receipt.png') });
  const jobs = receivedJobs('photo', temp).slice(before);
  // The copies are pages of the one job.
  check(jobs.length === 1 && receivedPages(jobs[0]) === 2, `one job of two copies at the rig: ${JSON.stringify(jobs)}`);

  await dialog.getByRole('button', { name: 'View print history' }).click();
  const tags = tab.locator('#panel-events .cv-sheet-gallery .cv-sheet-tile .status-tag');
  check(await waitFor(async () => (await tags.count()) === 1, 30000), 'Print history lists the attempt');
  check((await tags.first().textContent()) === 'Sent to printer', 'as "Sent to printer"');
}

async function disabledWhileWatching(tab) {
  await viewTab(tab, 'Monitoring').click();
  const rail = tab.getByRole('complementary', { name: 'Print settings and action' });
  await rail.getByRole('button', { name: 'Start monitoring & printing' }).click();
  const pill = tab.locator('.cv-event-workspace .cv-state-pill');
  check(await waitFor(async () => (await pill.textContent()) === 'Monitoring & printing', 30000), 'watching runs');
  await viewTab(tab, 'Event sheets').click();
  const dialog = await openSheetPreview(tab);
  check(await dialog.getByRole('button', { name: 'Print this sheet…' }).isDisabled(), '"Print this sheet…" is disabled while watching');
  await tab.keyboard.press('Escape');
  await tab.getByRole('button', { name: 'Stop events' }).click();
  check(await waitFor(async () => (await pill.textContent()) === 'Stopped', 30000), 'watching stops');
}

await runEventsTest(import.meta.url, async ({ browser, desktop, serveSignedIn, shots, temp }) => {
  const { service } = desktop;
  await offerEvents(service, [serviceEvent('ev-1', 'Gala')]);
  await offerPrints(service, 'ev-1', [servicePrint(1)]);
  const host = await serveSignedIn([{ kind: 'print_settings', ok: true, options: SETTINGS }]);
  await presets(host);
  const tab = await openEventsPage(browser, host, desktop);
  await chooseEvents(tab, ['Gala']);
  const rail = tab.getByRole('complementary', { name: 'Print settings and action' });
  await rail.getByRole('button', { name: 'Choose printer preset' }).click();
  await rail.getByRole('button', { name: 'Use preset Photo' }).click();
  await viewTab(tab, 'Event sheets').click();
  const preview = await openSheetPreview(tab);
  await preview.getByRole('button', { name: 'Print this sheet…' }).click();
  await printDialog(tab, shots, temp);
  await disabledWhileWatching(tab);
});
