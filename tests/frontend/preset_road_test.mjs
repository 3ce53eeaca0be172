// The whole road of a new user in Chromium against the real back end: an empty data folder, a preset
// set up without calibration, its printer settings, a print from the Manual tab and the History entry.
//
// usage: node preset_road_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, openPage, pdfBytes, receivedJobs, runBrowserTest, waitFor, writeFile } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', 'orientation-requested': '3', copies: '1' };

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const artwork = writeFile(join(temp, 'files'), 'road.pdf', pdfBytes(1, 288, 432));
  const host = await serve([
    { kind: 'print_settings', ok: true, options: SETTINGS },
    { kind: 'pick_file', paths: [artwork] },
  ]);
  const printers = await ipc(host, 'get_printers');
  check(printers.length > 1, `the rig offers several printers (${printers.length})`);
  const photo = printers.find((p) => p.name === 'photo');
  const page = await openPage(browser, host);

  await page.getByRole('tab', { name: 'Printer presets' }).click();
  await page.getByText('No presets yet. Create one to save your printer settings.').waitFor();
  check(true, 'an empty data folder shows the empty line');
  await page.getByRole('button', { name: 'Set up without calibration' }).click();
  await page.getByRole('heading', { name: 'Create a new preset', level: 1 }).waitFor();
  const name = page.locator('#preset-name');
  const printer = page.locator('#printer-select');
  check((await printer.inputValue()) === '' && (await name.inputValue()) === '',
    'with several printers none is chosen and the name is empty');
  await page.getByText('Choose a printer.').waitFor();
  check(await page.getByRole('button', { name: 'Save preset' }).isDisabled(), '"Save preset" waits for a printer');

  await printer.selectOption(photo.id);
  check((await name.inputValue()) === photo.name, 'the name follows the chosen printer');
  await page.screenshot({ path: join(shots, 'preset-editor-new.png'), fullPage: true });

  await page.getByRole('button', { name: 'Printer settings…' }).click();
  await page.getByText('Printer settings saved.').waitFor();
  check(true, '"Printer settings…" answered OK gives "Printer settings saved."');
  await page.getByRole('heading', { name: 'Edit preset', level: 1 }).waitFor();
  check((await page.locator('.delete-area').count()) === 1, 'the preset was saved first: the delete area shows');
  const saved = (await ipc(host, 'get_app_state')).presets;
  check(saved.length === 1 && saved[0].printerId === photo.id && saved[0].settingsReady === true,
    'the back end holds the preset with its driver settings');
  const summary = await page.locator('.native-settings p').first().textContent();
  check(summary.startsWith(saved[0].summary.paperName) && summary.includes('Printer manages colors'),
    `the editor shows the summary of the saved settings: ${summary}`);
  await page.screenshot({ path: join(shots, 'preset-editor-saved.png'), fullPage: true });

  await page.getByRole('button', { name: 'Save preset' }).click();
  await page.getByText(`${photo.name} saved.`, { exact: true }).waitFor();
  check((await page.locator('.notice.success').count()) === 1, 'the save gives a success notice');
  const entry = page.locator('#panel-settings .preset-item');
  check((await entry.count()) === 1 && (await entry.locator('strong').textContent()) === photo.name,
    'the list shows the new preset');
  await page.screenshot({ path: join(shots, 'preset-road-list.png') });

  await page.getByRole('tab', { name: 'Manual' }).click();
  await page.getByRole('button', { name: 'Choose file' }).click();
  await page.getByRole('img', { name: /^Artwork preview, first page/ }).waitFor();
  await page.getByRole('heading', { name: 'Ready to print' }).waitFor();
  check(true, 'the chosen PDF is previewed and ready');
  await page.getByRole('button', { name: 'Print', exact: true }).click();
  await page.getByText('Sent to printer. Check the printer for the finished pages.').waitFor();
  check(await waitFor(() => receivedJobs('photo', temp).length === 1), 'the photo queue received the job');

  await page.getByRole('tab', { name: 'History' }).click();
  const item = page.locator('#panel-history .history-item').first();
  const text = await item.innerText();
  check(text.includes('Sent to printer') && text.includes(`Manual · photo · ${photo.name} · `), `History lists it: ${text}`);
  await page.screenshot({ path: join(shots, 'preset-road-history.png') });
});
