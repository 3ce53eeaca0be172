// A PNG without a stated resolution goes through the sheet-size dialog: its resized copy is
// inspected and printed while the tab shows the chosen file's name.
//
// usage: node sheet_size_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { basename, join } from 'node:path';
import { check, ipc, openPage, pngBytes, receivedJobs, runBrowserTest, savePreset, writeFile } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const A4 = { media: 'iso_a4_210x297mm', 'print-color-mode': 'monochrome', 'orientation-requested': '3', copies: '1' };

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const png = writeFile(join(temp, 'files'), 'badge sheet.png', pngBytes(600, 400));
  const host = await serve([
    { kind: 'print_settings', ok: true, options: A4 },
    { kind: 'pick_file', paths: [png] },
  ]);
  const saved = await savePreset(host, 'Office A4', 'office');
  const settings = await ipc(host, 'open_print_settings', { presetId: saved.id });
  const paper = settings.preset.summary.paperName;
  const page = await openPage(browser, host);

  await page.getByRole('button', { name: 'Choose file' }).click();
  const dialog = page.getByRole('dialog', { name: 'Choose file size' });
  await dialog.getByText('This image has no saved print size.', { exact: false }).waitFor();
  check(true, 'a PNG without a resolution opens the sheet-size dialog');
  const keep = dialog.getByRole('button', { name: 'Keep the file’s size' });
  check(await keep.isDisabled(), '"Keep the file’s size" is disabled for an image without a print size');
  check((await keep.getAttribute('aria-pressed')) === 'false', 'nothing is preselected');
  await page.screenshot({ path: join(shots, 'sheet-size-dialog.png') });

  await dialog.getByRole('button', { name: `Use ${paper} paper` }).click();
  await dialog.getByRole('button', { name: 'Use this size' }).click();
  await dialog.waitFor({ state: 'detached' });
  // The whole paper reaches its unprintable margins: the clipping must be accepted first.
  await page.getByRole('heading', { name: 'Review printer margins' }).waitFor();
  await page.getByRole('checkbox', { name: 'I accept the clipping shown in the preview' }).check();
  await page.getByRole('heading', { name: 'Ready to print' }).waitFor();
  const shown = await page.locator('.file-info strong').textContent();
  const printed = await page.locator('.file-info strong').getAttribute('title');
  check(shown === 'badge sheet.png', `the tab shows the chosen file's name: ${shown}`);
  check(printed !== png && printed.endsWith('.pdf'), `the resized copy is the artwork: ${basename(printed)}`);
  const inspected = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'inspect_document').map((c) => c.args.filePath));
  check(inspected.length > 0 && inspected.every((path) => path === printed), 'only the resized copy is inspected');

  await page.getByRole('button', { name: 'Print', exact: true }).click();
  await page.getByText('Sent to printer. Check the printer for the finished pages.').waitFor();
  const sent = await page.evaluate(() => window.__calls.find((c) => c.cmd === 'print_file')?.args);
  check(sent?.filePath === printed && sent?.acceptMarginClipping === true, 'the resized copy is printed, clipping accepted');
  check(receivedJobs('office', temp).length === 1, 'the office printer received the job');
  await page.screenshot({ path: join(shots, 'sheet-size-printed.png') });
});
