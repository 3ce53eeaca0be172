// The preset editor's checks in Chromium against the real back end: each row typed into the field,
// the message it gives, the actions it blocks, and what save_preset received read back.
//
// usage: node preset_validation_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, openPage, printerId, runBrowserTest } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SCALE = 'Scale must be between 10% and 200%.';
const OFFSETS_IN = 'Printer offsets must be between -1.969 in and 1.969 in.';
const OFFSETS_CM = 'Printer offsets must be between -5 cm and 5 cm.';
const DPI = 'Image resolution must be between 1 and 9600 DPI.';

// unit, field, typed text, the message it must give ('' for none)
const ROWS = [
  ['in', '#scale-percent', '', SCALE],
  ['in', '#scale-percent', '9.99', SCALE],
  ['in', '#scale-percent', '200.5', SCALE],
  ['in', '#scale-percent', '10', ''],
  ['in', '#scale-percent', '200', ''],
  ['in', '#offset-x', '1.969', OFFSETS_IN],
  ['in', '#offset-y', '-1.9685', ''],
  ['cm', '#offset-x', '5', ''],
  ['cm', '#offset-x', '5.001', OFFSETS_CM],
  ['cm', '#offset-y', '-5.001', OFFSETS_CM],
  ['in', '#png-dpi', '0', DPI],
  ['in', '#png-dpi', '9601', DPI],
  ['in', '#png-dpi', '9600', ''],
];

async function openEditor(page, name, unit) {
  await page.evaluate((u) => window.localStorage.setItem('corvanta-units', u), unit);
  await page.reload();
  await page.waitForFunction(() => document.querySelector('main.workspace')?.getAttribute('aria-busy') === 'false');
  await page.getByRole('tab', { name: 'Printer presets' }).click();
  await page.getByRole('button', { name: `Edit ${name}` }).click();
  await page.getByRole('heading', { name: 'Edit preset', level: 1 }).waitFor();
  await page.locator('details.advanced summary').click();
}

async function shownMessage(page) {
  const error = page.locator('.preset-editor > .inline-error');
  return (await error.count()) === 0 ? '' : error.textContent();
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve }) => {
  const host = await serve();
  const photo = await printerId(host, 'photo');
  const preset = await ipc(host, 'save_preset', {
    preset: { name: 'Offsets', printerId: photo, scalePercent: 100, offsetXMm: 2.54, offsetYMm: -1.27, pngDpi: null },
  });
  const page = await openPage(browser, host);

  for (const [unit, shown] of [['in', ['0.1', '-0.05']], ['cm', ['0.254', '-0.127']]]) {
    await openEditor(page, 'Offsets', unit);
    const values = [await page.locator('#offset-x').inputValue(), await page.locator('#offset-y').inputValue()];
    check(values[0] === shown[0] && values[1] === shown[1], `offsets 2.54 and -1.27 mm read ${values.join(', ')} ${unit}`);
  }

  let unit = '';
  for (const [rowUnit, field, typed, expected] of ROWS) {
    if (rowUnit !== unit) {
      unit = rowUnit;
      await openEditor(page, 'Offsets', unit);
    }
    await page.locator(field).fill(typed);
    const message = await shownMessage(page);
    const blocked = [await page.getByRole('button', { name: 'Save preset' }).isDisabled(),
      await page.getByRole('button', { name: 'Printer settings…' }).isDisabled()];
    check(message === expected && blocked.every((b) => b === Boolean(expected)),
      `${field} "${typed}" in ${unit}: message "${message}", save and settings disabled ${blocked.join('/')}`);
    if (expected) {
      if (expected === OFFSETS_CM) await page.screenshot({ path: join(shots, 'preset-validation.png'), fullPage: true });
      await page.getByRole('button', { name: 'Cancel' }).click();
      await page.getByRole('button', { name: 'Discard changes' }).click();
      unit = '';
    }
  }

  // Unchanged offsets saved from the editor keep their millimetres; a blank resolution goes as null.
  await openEditor(page, 'Offsets', 'in');
  await page.getByRole('button', { name: 'Save preset' }).click();
  await page.getByText('Offsets saved.', { exact: false }).first().waitFor();
  const sent = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'save_preset').at(-1).args.preset);
  check(sent.offsetXMm === 2.54 && sent.offsetYMm === -1.27 && sent.pngDpi === null,
    `save_preset received the offsets and a null resolution: ${JSON.stringify(sent)}`);
  let stored = (await ipc(host, 'get_app_state')).presets.find((p) => p.id === preset.id);
  check(stored.offsetXMm === 2.54 && stored.offsetYMm === -1.27 && stored.pngDpi === null,
    `the back end keeps 2.54 and -1.27 mm: ${stored.offsetXMm}, ${stored.offsetYMm}`);

  // An empty name is saved as the printer's name.
  await openEditor(page, 'Offsets', 'in');
  await page.locator('#preset-name').fill('');
  await page.getByRole('button', { name: 'Save preset' }).click();
  await page.getByText('photo saved.', { exact: false }).first().waitFor();
  stored = (await ipc(host, 'get_app_state')).presets.find((p) => p.id === preset.id);
  check(stored.name === 'photo', `an empty name is saved as the printer's name: ${stored.name}`);
});
