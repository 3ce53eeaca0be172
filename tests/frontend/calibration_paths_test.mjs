// The calibration wizard's other ways in: a preset whose queue was removed, a new preset from a
// printer with a template, a test print on a queue that refuses it, and a running hot folder.
//
// usage: node calibration_paths_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { createHash } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, ipc, openPage, pdfBytes, printerId, receivedJobs, runBrowserTest, waitFor, writeFile } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', 'orientation-requested': '3', copies: '1' };
const GONE = 'gone-queue';

// A saved state whose one preset names a queue the print system no longer has.
function stateWithRemovedQueue(dataDir) {
  mkdirSync(dataDir, { recursive: true });
  const preset = {
    id: 'preset-removed-queue',
    name: 'Old photo',
    printerId: `win-${createHash('sha256').update(GONE).digest('hex')}`,
    printerName: GONE,
    scalePercent: 100.0,
    offsetXMm: 0.0,
    offsetYMm: 0.0,
    pngDpi: null,
    settingsReady: false,
    summary: null,
    colorManagement: { mode: 'printer', profileId: null, renderingIntent: 'perceptual', blackPointCompensation: false, driverColorManagementDisabled: false },
  };
  const state = { schemaVersion: 1, presets: [{ preset, snapshotId: null }], selectedPresetId: preset.id, jobs: [] };
  writeFileSync(join(dataDir, 'state.json'), JSON.stringify(state, null, 2));
  return preset;
}

const calls = (page, cmd) => page.evaluate((name) => window.__calls.filter((c) => c.cmd === name).map((c) => c.args), cmd);

async function openWizard(page, button) {
  await page.getByRole('tab', { name: 'Printer presets' }).click();
  await page.getByRole('button', { name: button, exact: true }).click();
  return page.getByRole('dialog', { name: 'Calibrate my printer' });
}

// From the printer step: a search, the printer's row, its settings, up to the test sheet step.
async function draftFromPrinter(wizard, search, queue) {
  await wizard.getByRole('searchbox', { name: 'Search printers' }).fill(search);
  await wizard.locator('.cal-source-row', { hasText: queue }).click();
  await wizard.getByText(`Selected: ${queue}`, { exact: false }).waitFor();
  await wizard.getByRole('button', { name: 'Next: paper settings' }).click();
  await wizard.getByRole('button', { name: 'Open printer settings…' }).click();
  await wizard.locator('.cal-paper-summary').getByText('6x8').waitFor();
  await wizard.getByRole('button', { name: 'Next: test sheet' }).click();
}

// The picked template at its own size, up to its current preview.
async function templatePreview(page, wizard, name) {
  await wizard.getByRole('button', { name: 'My magnet template' }).click();
  await page.getByRole('dialog', { name: 'Choose file size' }).getByRole('button', { name: 'Use this size' }).click();
  await wizard.locator('.cal-source-detail').getByText(name).waitFor();
  await wizard.getByRole('button', { name: 'Preview test sheet' }).click();
  await wizard.getByText('✓ Preview is up to date').waitFor();
}

async function sampleReady(wizard) {
  await wizard.getByRole('heading', { name: 'Wait for your test sheet' }).waitFor();
  await wizard.getByRole('button', { name: 'My sheet is ready' }).click();
  await wizard.getByRole('heading', { name: 'How does your sample fit?' }).waitFor();
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const old = stateWithRemovedQueue(join(temp, 'data-0'));
  const threePages = writeFile(join(temp, 'files'), 'three pages.pdf', pdfBytes(3, 288, 432));
  const onePage = writeFile(join(temp, 'files'), 'magnet template.pdf', pdfBytes(1, 288, 432));
  // 146.5 mm wide: just past the printable width of 6x8 at 100 %, inside it at 99.5 %.
  const edgeWide = writeFile(join(temp, 'files'), 'edge template.pdf', pdfBytes(1, 415.28, 538.58));
  const host = await serve([
    ...Array(4).fill({ kind: 'print_settings', ok: true, options: SETTINGS }),
    { kind: 'pick_file', paths: [threePages] },
    { kind: 'pick_file', paths: [onePage] },
    { kind: 'pick_file', paths: [edgeWide] },
  ]);
  const photoId = await printerId(host, 'photo');
  const printers = await ipc(host, 'get_printers');
  const page = await openPage(browser, host);

  // A preset whose queue was removed asks for its current queue at once.
  let wizard = await openWizard(page, 'Calibrate Old photo');
  const queueDialog = page.getByRole('dialog', { name: 'Choose the current printer' });
  await queueDialog.waitFor();
  check((await queueDialog.textContent()).includes(`The saved queue “${GONE}” is no longer available.`), 'the dialog names the saved queue');
  check((await calls(page, 'calibration_begin')).length === 0, 'no draft before a queue is chosen');
  await queueDialog.getByRole('button', { name: 'Cancel' }).click();
  await wizard.waitFor({ state: 'detached' });
  check(true, 'closing the queue dialog without a draft closes the wizard');
  wizard = await openWizard(page, 'Calibrate Old photo');
  await queueDialog.getByLabel('Search installed printers').fill('  PHO ');
  await queueDialog.getByRole('button', { name: 'photo', exact: true }).click();
  await queueDialog.getByRole('button', { name: 'Use this printer' }).click();
  await wizard.getByRole('button', { name: 'Let’s start' }).click();
  await wizard.getByText('Selected: photo', { exact: false }).waitFor();
  const begun = (await calls(page, 'calibration_begin'))[0];
  check(begun?.presetId === old.id && begun?.printerId === photoId, `"Use this printer" begins the draft on photo (${JSON.stringify(begun)})`);
  await wizard.getByRole('button', { name: 'Cancel' }).click();
  await wizard.waitFor({ state: 'detached' });

  // A new preset from a printer, with a template.
  wizard = await openWizard(page, 'Create a new preset');
  await wizard.getByRole('button', { name: 'Let’s start' }).click();
  const pages = Math.ceil(printers.length / 4);
  const line = wizard.locator('.cal-source-line');
  check((await line.textContent()).startsWith(`${printers.length} printers · Page 1 of ${pages}`), `four printers a page (${await line.textContent()})`);
  check((await wizard.locator('.cal-source-row').count()) === 4, 'the first page shows four rows');
  await wizard.getByRole('button', { name: 'Next printers page' }).click();
  check((await line.textContent()).startsWith(`${printers.length} printers · Page 2 of ${pages}`), 'the next page');
  check(await wizard.getByRole('button', { name: 'Next: paper settings' }).isDisabled(), 'no draft yet: "Next: paper settings" is disabled');
  await draftFromPrinter(wizard, 'Phot', 'photo');
  await wizard.getByRole('button', { name: 'My magnet template' }).click();
  const sizeDialog = page.getByRole('dialog', { name: 'Choose file size' });
  await sizeDialog.getByText('Choose a one-page template for calibration. This file has 3 pages.').waitFor();
  check(true, 'a three-page PDF gets the one-page notice');
  await sizeDialog.getByRole('button', { name: 'Cancel' }).click();
  await templatePreview(page, wizard, 'magnet template.pdf');
  await wizard.getByRole('button', { name: 'Print one test sheet' }).click();
  await sampleReady(wizard);
  await page.screenshot({ path: join(shots, 'calibration-check.png') });
  await wizard.getByRole('button', { name: /Too large/ }).click();
  await wizard.getByRole('heading', { name: 'Make the print a little smaller' }).waitFor();
  check((await wizard.getByLabel('Print size (%)').inputValue()) === '99.5', '"Too large" lowers the scale to 99.5');
  await wizard.getByText('✓ Preview is up to date').waitFor();
  await wizard.getByRole('button', { name: 'Review test sheet' }).click();
  await wizard.getByText('✓ Preview is up to date').waitFor();
  await wizard.getByRole('button', { name: 'Print one test sheet' }).click();
  await sampleReady(wizard);
  await wizard.getByRole('button', { name: /The fit is right/ }).click();
  await wizard.getByRole('heading', { name: 'Your sample fits. Save these settings.' }).waitFor();
  check((await wizard.getByLabel('Preset name').inputValue()) === 'photo · Magnets', 'the name suggested for a template');
  await wizard.getByRole('button', { name: 'Save preset' }).click();
  await wizard.getByRole('heading', { name: 'Your preset is ready' }).waitFor();
  await wizard.getByRole('button', { name: 'Close', exact: true }).click();
  await wizard.waitFor({ state: 'detached' });
  const made = (await ipc(host, 'get_app_state')).presets.find((p) => p.name === 'photo · Magnets');
  check(made?.scalePercent === 99.5 && made?.printerId === photoId, `a new preset "photo · Magnets" at 99.5 % (${made?.scalePercent})`);
  check(receivedJobs('photo', temp).length === 2, 'two template prints reached photo');

  // A crop tested at 100 %, then "Too large" and Back: the save keeps the crop the print accepted.
  wizard = await openWizard(page, 'Create a new preset');
  await wizard.getByRole('button', { name: 'Let’s start' }).click();
  await draftFromPrinter(wizard, 'photo', 'photo');
  await templatePreview(page, wizard, 'edge template.pdf');
  await wizard.getByRole('button', { name: 'Review edges & print' }).click();
  await wizard.getByRole('button', { name: 'Print this test sheet' }).click();
  await sampleReady(wizard);
  await wizard.getByRole('button', { name: /Too large/ }).click();
  await wizard.getByText('✓ Preview is up to date').waitFor();
  check(await wizard.getByRole('button', { name: 'Review test sheet' }).isEnabled(), 'the untried 99.5 % preview is ready');
  await wizard.getByRole('button', { name: 'Back' }).click();
  await wizard.getByRole('button', { name: /The fit is right/ }).click();
  await wizard.getByText('Saving also keeps the tested edge crop for automatic printing.', { exact: false }).waitFor();
  await wizard.getByLabel('Preset name').fill('Edge magnets');
  await wizard.getByRole('button', { name: 'Save preset' }).click();
  await wizard.getByRole('heading', { name: 'Your preset is ready' }).waitFor();
  const cropSave = (await calls(page, 'calibration_save')).at(-1);
  check(cropSave?.acceptFutureClipping === true, 'the save sends the clipping the printed test accepted');
  await wizard.getByRole('button', { name: 'Done' }).click();
  await wizard.waitFor({ state: 'detached' });
  const edge = (await ipc(host, 'get_app_state')).presets.find((p) => p.name === 'Edge magnets');
  check(edge?.scalePercent === 100 && edge?.calibrationCrop === true, `the tested crop and scale are saved (${edge?.scalePercent}, ${edge?.calibrationCrop})`);

  // A test print on the rejecting queue.
  wizard = await openWizard(page, 'Create a new preset');
  await wizard.getByRole('button', { name: 'Let’s start' }).click();
  await draftFromPrinter(wizard, 'reject', 'rejecting');
  await wizard.getByRole('button', { name: 'A printed ruler' }).click();
  await wizard.getByRole('button', { name: 'Preview test sheet' }).click();
  await wizard.getByText('✓ Preview is up to date').waitFor();
  await wizard.getByRole('button', { name: 'Review edges & print' }).click();
  const printButton = wizard.getByRole('button', { name: 'Print this test sheet' });
  await printButton.click();
  const warning = wizard.getByText('The last print was not confirmed. Check the printer and its queue before trying again.');
  await warning.waitFor();
  const failed = wizard.locator('.cal-feedback .notice.error span');
  const failure = (await failed.count()) ? await failed.textContent() : '';
  check(failure !== '', `the refusal shows as it comes: ${failure}`);
  check(await printButton.isDisabled(), 'no second print until the queue is checked');
  await page.screenshot({ path: join(shots, 'calibration-unconfirmed.png') });
  await wizard.getByRole('button', { name: 'I checked the queue' }).click();
  check(!(await printButton.isDisabled()), '"I checked the queue" allows printing again');
  check((await calls(page, 'print_file')).length === 4, 'the refused print was sent once, and not retried');
  await wizard.getByRole('button', { name: 'Cancel' }).click();
  await wizard.waitFor({ state: 'detached' });

  // A running hot folder blocks the wizard.
  const incoming = join(temp, 'folders', 'incoming');
  const sent = join(temp, 'folders', 'sent');
  mkdirSync(incoming, { recursive: true });
  mkdirSync(sent, { recursive: true });
  await ipc(host, 'start_automation', {
    config: { presetId: made.id, presetIds: [made.id], incomingFolder: incoming, sentFolder: sent, includeExisting: false },
  });
  await page.locator('.global-automation').getByText('Automation running').waitFor();
  const begins = (await calls(page, 'calibration_begin')).length;
  wizard = await openWizard(page, 'Create a new preset');
  await wizard.getByText('Stop automatic printing before starting this test.').waitFor();
  check(await wizard.getByRole('button', { name: 'Let’s start' }).isDisabled(), 'every step is locked while the hot folder runs');
  await page.waitForTimeout(500);
  check((await calls(page, 'calibration_begin')).length === begins, 'no draft is asked for while the hot folder runs');
  await wizard.getByRole('button', { name: 'Cancel' }).click();
  await wizard.waitFor({ state: 'detached' });
  await ipc(host, 'stop_automation');
  check(await waitFor(async () => !(await ipc(host, 'get_automation_state')).running, 10000), 'the hot folder stopped');
});
