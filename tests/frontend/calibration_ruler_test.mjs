// The ruler road of the calibration wizard on the photo printer: a draft at once, paper, the ruler,
// the edges, two test prints with a measured correction, the update of the preset, and the ruler
// in centimetres with a run of "+" clicks.
//
// usage: node calibration_ruler_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { check, ipc, openPage, receivedJobs, runBrowserTest, savePreset, waitFor } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', 'orientation-requested': '3', copies: '1' };

// Object URLs the page holds: the most at once, and how many are still held.
const OBJECT_URLS = `
  window.__urls = new Set(); window.__maxUrls = 0;
  const make = URL.createObjectURL.bind(URL); const release = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (blob) => { const url = make(blob); window.__urls.add(url);
    window.__maxUrls = Math.max(window.__maxUrls, window.__urls.size); return url; };
  URL.revokeObjectURL = (url) => { window.__urls.delete(url); release(url); };`;

const count = (page, cmd) => page.evaluate((name) => window.__calls.filter((c) => c.cmd === name).length, cmd);

async function printThroughEdges(page, wizard) {
  await wizard.getByText('✓ Preview is up to date').waitFor();
  await wizard.getByRole('button', { name: 'Review edges & print' }).click();
  await wizard.getByRole('heading', { name: 'Check the edges before printing' }).waitFor();
  await wizard.getByRole('button', { name: 'Print this test sheet' }).click();
  await wizard.getByRole('heading', { name: 'Wait for your test sheet' }).waitFor();
  await wizard.getByRole('button', { name: 'My sheet is ready' }).click();
  await wizard.getByRole('heading', { name: 'Check the printed ruler' }).waitFor();
}

async function toRuler(page, wizard) {
  await wizard.getByRole('button', { name: 'Let’s start' }).click();
  await wizard.getByRole('button', { name: 'Next: paper settings' }).click();
  await wizard.getByRole('button', { name: 'Open printer settings…' }).click();
  await wizard.locator('.cal-paper-summary').getByText('6x8').waitFor();
  await wizard.getByRole('button', { name: 'Next: test sheet' }).click();
  await wizard.getByRole('button', { name: 'A printed ruler' }).click();
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const host = await serve([
    { kind: 'print_settings', ok: true, options: SETTINGS },
    { kind: 'print_settings', ok: true, options: SETTINGS },
    { kind: 'print_settings', ok: true, options: SETTINGS },
  ]);
  const saved = await savePreset(host, 'Photo cal', 'photo');
  await ipc(host, 'open_print_settings', { presetId: saved.id });
  const page = await openPage(browser, host, undefined, [OBJECT_URLS]);
  await page.getByRole('tab', { name: 'Printer presets' }).click();
  await page.getByRole('button', { name: 'Calibrate Photo cal' }).click();
  const wizard = page.getByRole('dialog', { name: 'Calibrate my printer' });
  await wizard.getByRole('heading', { name: 'Make your magnets and buttons fit' }).waitFor();
  check(await waitFor(async () => (await count(page, 'calibration_begin')) === 1, 5000), 'a draft is asked for at once');
  const begin = await page.evaluate(() => window.__calls.find((c) => c.cmd === 'calibration_begin').args);
  check(begin.presetId === saved.id && begin.printerId === null, `the draft starts from the preset (${JSON.stringify(begin)})`);

  await toRuler(page, wizard);
  await wizard.getByText('4 in ruler').waitFor();
  check(true, 'the ruler is a 4 in ruler');
  await wizard.getByRole('button', { name: 'Preview test sheet' }).click();
  await wizard.getByRole('heading', { name: 'Your test sheet' }).waitFor();
  await page.screenshot({ path: join(shots, 'calibration-preview.png') });
  await printThroughEdges(page, wizard);
  const jobs = receivedJobs('photo', temp);
  check(jobs.length === 1, `one page reached the printer (${jobs.length} jobs)`);
  const firstPrint = await page.evaluate(() => window.__calls.find((c) => c.cmd === 'print_file').args);
  check(firstPrint.acceptMarginClipping === true && firstPrint.copies === 1, 'the test print accepts the clipping shown, one copy');

  const target = wizard.getByLabel('Size it should be (in)');
  const measured = wizard.getByLabel('Size on paper (in)');
  check((await target.inputValue()) === '4', 'the ruler fills in 4');
  await measured.fill('3 15/16');
  await wizard.getByText('Print will increase the size to 101.5873%.').waitFor();
  check(true, '"3 15/16" gives 101.5873%');
  await page.screenshot({ path: join(shots, 'calibration-measure.png') });
  await wizard.getByRole('button', { name: 'Preview corrected size' }).click();
  await wizard.getByRole('heading', { name: 'Your test sheet' }).waitFor();
  check((await wizard.getByLabel('Print size (%)').inputValue()) === '101.5873', 'the corrected scale is in the print size');
  await printThroughEdges(page, wizard);
  check(receivedJobs('photo', temp).length === 2, 'the second print reached the printer');
  check((await target.inputValue()) === '4', 'the target stays 4');
  await measured.fill('4');
  await wizard.getByText('The size matches.').waitFor();
  await wizard.getByRole('button', { name: 'The size is right' }).click();
  await wizard.getByRole('heading', { name: 'Save the size you checked' }).waitFor();
  check((await wizard.getByLabel('Preset name').inputValue()) === 'Photo cal', 'the name is the preset’s');
  await wizard.getByRole('button', { name: 'Update preset' }).click();
  await wizard.getByRole('heading', { name: 'Your preset is ready' }).waitFor();
  const maxUrls = await page.evaluate(() => window.__maxUrls);
  check(maxUrls === 1, `one preview object URL at a time (${maxUrls})`);
  await wizard.getByRole('button', { name: 'Done' }).click();
  await wizard.waitFor({ state: 'detached' });
  const notice = 'Photo cal saved with your tested scale and offsets. Ready to use with this printer and paper.';
  check(await page.getByText(notice).isVisible(), 'the shell says the preset was saved');
  check((await page.evaluate(() => window.__urls.size)) === 0, 'every object URL is released at close');

  const app = await ipc(host, 'get_app_state');
  const updated = app.presets.find((p) => p.id === saved.id);
  check(app.presets.length === 1 && updated?.scalePercent === 101.5873, `the same preset holds 101.5873 % (${updated?.scalePercent})`);
  const drafts = join(temp, 'data-0', 'calibration-drafts');
  const left = await waitFor(async () => {
    try {
      return readdirSync(drafts).length === 0;
    } catch {
      return true;
    }
  }, 5000);
  check(left, 'no calibration draft is left');
  const saves = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'calibration_save').map((c) => c.args));
  const prints = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'print_file').length);
  check(saves.length === 1 && saves[0].acceptFutureClipping === true && saves[0].updatePresetId === saved.id, 'the save updates the preset and keeps the tested crop');
  check(prints === 2, 'two test prints');
  await page.getByRole('tab', { name: 'History' }).click();
  const first = await page.locator('#panel-history .history-item').first().innerText();
  check(first.includes('ruler-'), `the test print is first in History: ${first}`);

  // Centimetres: the ruler fills in 10, and a run of "+" clicks costs one preview.
  await page.evaluate(() => localStorage.setItem('corvanta-units', 'cm'));
  await page.reload();
  await page.getByRole('tablist', { name: 'Print navigation' }).waitFor();
  await page.getByRole('tab', { name: 'Printer presets' }).click();
  await page.getByRole('button', { name: 'Calibrate Photo cal' }).click();
  await toRuler(page, wizard);
  await wizard.getByText('10 cm ruler').waitFor();
  await wizard.getByRole('button', { name: 'Preview test sheet' }).click();
  await wizard.getByText('✓ Preview is up to date').waitFor();
  const before = await count(page, 'calibration_prepare');
  // Clicked inside the page, so that a loaded machine cannot spread the clicks past 300 ms.
  await page.evaluate(() => {
    const plus = document.querySelector('.calibration-dialog [aria-label="Make print larger"]');
    for (let i = 0; i < 10; i += 1) plus.click();
  });
  await wizard.getByText('✓ Preview is up to date').waitFor();
  await page.waitForTimeout(500);
  const after = await count(page, 'calibration_prepare');
  check(after - before === 1, `ten quick "+" clicks cost one preview (${after - before})`);
  check((await wizard.getByLabel('Print size (%)').inputValue()) === '106.5873', 'the scale went up by 5');
  await printThroughEdges(page, wizard);
  check((await wizard.getByLabel('Size it should be (cm)').inputValue()) === '10', 'in centimetres the ruler fills in 10');
  await wizard.getByRole('button', { name: 'Cancel' }).click();
  await wizard.waitFor({ state: 'detached' });
  check((await page.evaluate(() => window.__urls.size)) === 0, 'closing releases the preview image');
});
