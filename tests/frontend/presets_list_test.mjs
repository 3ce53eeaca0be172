// The Printer presets list in Chromium against the real back end: the empty list, a saved preset
// with its printer and summary, and "Calibrate" opening the wizard on a draft it discards at close.
//
// usage: node presets_list_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, openPage, runBrowserTest, savePreset } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);

runBrowserTest(testHost, frontendDir, async ({ browser, serve }) => {
  const host = await serve();
  let page = await openPage(browser, host);
  await page.getByRole('tab', { name: 'Printer presets' }).click();
  await page.getByText('No presets yet. Create one to save your printer settings.').waitFor();
  check(true, 'an empty data folder shows the empty line');
  await page.context().close();

  // A name that would be markup if the page took it for HTML.
  const preset = await savePreset(host, 'Photo <b>gloss</b>', 'photo');
  page = await openPage(browser, host);
  await page.getByRole('tab', { name: 'Printer presets' }).click();
  const item = page.locator('#panel-settings .preset-item');
  await item.first().waitFor();
  check((await item.count()) === 1, 'the list holds the saved preset');
  check((await item.locator('strong').textContent()) === 'Photo <b>gloss</b>' && (await item.locator('b').count()) === 0,
    'the preset name shows literally, not as markup');
  const printer = await item.locator('.preset-printer').textContent();
  check(printer === preset.printerName, `the entry names the printer: ${printer}`);
  const spec = await item.locator('.preset-spec').textContent();
  check(spec.length > 0 && !spec.includes(preset.printerName), `the summary leaves the printer out: ${spec}`);
  check((await item.locator('.in-use').count()) === 0, 'an idle hot folder tags nothing');
  await page.screenshot({ path: join(shots, 'presets-list.png') });

  await page.getByRole('button', { name: 'Calibrate Photo <b>gloss</b>' }).click();
  const dialog = page.getByRole('dialog', { name: 'Calibrate my printer' });
  await dialog.locator('.cal-steady-progress').getByText('Before you start').waitFor();
  const begun = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'calibration_begin').map((c) => c.args));
  check(begun.length === 1 && begun[0].presetId === preset.id, '"Calibrate" opens the wizard on a draft of the preset');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  check(true, 'Escape closes it');
  const discarded = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'calibration_discard').length);
  check(discarded === 1, 'closing discards the draft');
  const after = await ipc(host, 'get_app_state');
  check(after.presets.length === 1 && after.presets[0].id === preset.id, 'the back end keeps the one preset');
});
