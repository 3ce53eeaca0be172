// The preset editor's colour management in Chromium against the real back end and the installed ICC
// profiles: groups, the unusable note, the import (scripted file and cancel), the driver-colour tick
// and the warning of a save without it.
//
// usage: node preset_color_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { check, ipc, openPage, printerId, runBrowserTest, savePreset } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', copies: '1' };
const GROUP_OF = { prtr: 'Printer / output', output: 'Printer / output', mntr: 'Display', display: 'Display' };

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const folder = join(temp, 'import');
  mkdirSync(folder, { recursive: true });
  const icc = join(folder, 'Imported paper.icc');
  copyFileSync('/usr/share/color/icc/colord/Bluish.icc', icc);
  const host = await serve([
    { kind: 'print_settings', ok: true, options: SETTINGS },
    { kind: 'pick_file', cancel: true },
    { kind: 'pick_file', paths: [icc] },
  ]);
  const preset = await savePreset(host, 'Color', 'photo');
  await ipc(host, 'open_print_settings', { presetId: preset.id });
  const profiles = await ipc(host, 'get_color_profiles');
  check(profiles.length > 0, `the machine lists installed ICC profiles (${profiles.length})`);
  const page = await openPage(browser, host);
  await page.getByRole('tab', { name: 'Printer presets' }).click();
  await page.getByRole('button', { name: 'Edit Color' }).click();
  await page.locator('#color-handling').selectOption('application');
  const select = page.locator('#printer-profile');
  await select.waitFor();

  const grouped = await select.evaluate((el) =>
    [...el.querySelectorAll('optgroup')].map((g) => [g.label, [...g.querySelectorAll('option')].map((o) => o.value)]));
  const groupOf = new Map(grouped.flatMap(([label, ids]) => ids.map((id) => [id, label])));
  const misplaced = profiles.filter((p) => GROUP_OF[p.deviceClass] && groupOf.get(p.id) !== GROUP_OF[p.deviceClass]);
  check(groupOf.size === profiles.length && misplaced.length === 0,
    `each profile sits in its class group: ${grouped.map(([l, ids]) => `${l} (${ids.length})`).join(', ')}`);

  const bpc = page.locator('.color-bpc');
  check((await bpc.innerText()).trim() === 'Black point compensation (unavailable with Windows ICM)' &&
    (await bpc.locator('input').isDisabled()) && !(await bpc.locator('input').isChecked()),
    'black-point compensation starts off and cannot be switched on');

  const unusable = profiles.find((p) => p.usableForPrinting === false);
  if (unusable) {
    await select.selectOption(unusable.id);
    const note = await page.locator('.color-setup-note').first().textContent();
    check(note.endsWith(' You can save this selection, but printing stays unavailable.'), `an unusable profile's note: ${note}`);
  }
  const usable = profiles.find((p) => p.usableForPrinting !== false && p.deviceClass === 'prtr') ?? profiles.find((p) => p.usableForPrinting !== false);
  await select.selectOption(usable.id);

  const importButton = page.getByRole('button', { name: 'Import ICC profile' });
  await importButton.click();
  await page.waitForFunction(() => !document.querySelector('#printer-profile')?.disabled);
  await page.waitForTimeout(200);
  const notices = await page.locator('.notice:visible').allTextContents();
  check((await select.inputValue()) === usable.id && notices.length === 0,
    `a cancelled import changes nothing and shows no notice: ${await select.inputValue()} ${notices}`);
  await importButton.click();
  await page.waitForFunction((id) => document.querySelector('#printer-profile')?.value !== id, usable.id);
  const importedId = await select.inputValue();
  const after = await ipc(host, 'get_color_profiles');
  const imported = after.find((p) => p.id === importedId);
  check(imported?.fileName === 'Imported paper.icc', `the imported profile is selected: ${imported?.name}`);
  await page.screenshot({ path: join(shots, 'preset-color.png'), fullPage: true });
  await select.selectOption(usable.id);

  const tick = page.getByRole('checkbox', { name: 'I disabled printer color correction in Printer settings' });
  await tick.check();
  await page.locator('#printer-select').selectOption(await printerId(host, 'office'));
  check(!(await tick.isChecked()), 'a printer change clears the driver-colour tick');
  await page.locator('#printer-select').selectOption(preset.printerId);
  await tick.check();
  await page.locator('#color-handling').selectOption('printer');
  await page.locator('#color-handling').selectOption('application');
  check(!(await tick.isChecked()), 'a switch of "Color handling" clears the tick');

  await page.getByRole('button', { name: 'Save preset' }).click();
  const warning = page.locator('.notice.warning');
  await warning.waitFor();
  const text = await warning.locator('span').textContent();
  check(text === 'Color saved. Confirm that printer color correction is disabled in the preset’s color settings.',
    `a save without the tick warns: ${text}`);
});
