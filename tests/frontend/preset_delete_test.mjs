// The preset editor's guard and its delete in Chromium against the real back end: the "Leave without
// saving?" dialog and its focus, the delete question, and the selection after a deletion.
//
// usage: node preset_delete_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, openPage, runBrowserTest, savePreset } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);

async function focusedText(page) {
  return page.evaluate(() => document.activeElement?.textContent ?? '');
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve }) => {
  const host = await serve();
  const first = await savePreset(host, 'First', 'photo');
  const second = await savePreset(host, 'Second', 'photo');
  const page = await openPage(browser, host);
  await page.getByRole('tab', { name: 'Printer presets' }).click();

  // The guard.
  await page.getByRole('button', { name: 'Edit Second' }).click();
  await page.locator('#preset-name').fill('Second changed');
  await page.getByText('Unsaved changes', { exact: true }).waitFor();
  await page.getByRole('tab', { name: 'History' }).click();
  const dialog = page.getByRole('dialog', { name: 'Leave without saving?' });
  await dialog.waitFor();
  check((await focusedText(page)) === 'Keep editing', 'the focus starts on "Keep editing"');
  await page.keyboard.press('Tab');
  check((await focusedText(page)) === 'Discard changes', 'Tab moves to "Discard changes"');
  await page.keyboard.press('Tab');
  check((await focusedText(page)) === 'Keep editing', 'Tab from the last button comes back to the first');
  await page.keyboard.press('Shift+Tab');
  check((await focusedText(page)) === 'Discard changes', 'Shift+Tab from the first goes to the last');
  await page.screenshot({ path: join(shots, 'preset-discard-dialog.png') });
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  check(!(await page.locator('#panel-settings').isHidden()) && (await page.locator('#preset-name').inputValue()) === 'Second changed',
    'Escape keeps the editor and its draft');
  await page.getByRole('tab', { name: 'History' }).click();
  await dialog.getByRole('button', { name: 'Discard changes' }).click();
  await page.locator('#panel-history').waitFor({ state: 'visible' });
  check(true, '"Discard changes" navigates');
  check((await ipc(host, 'get_app_state')).presets.find((p) => p.id === second.id).name === 'Second',
    'the discarded draft is not saved');

  // Delete the selected preset (the last saved): the first one left becomes selected, in Manual too.
  await page.getByRole('tab', { name: 'Printer presets' }).click();
  await page.getByRole('button', { name: 'Edit Second' }).click();
  await page.getByRole('button', { name: 'Delete preset' }).click();
  await page.getByText('Delete “Second”?').waitFor();
  await page.screenshot({ path: join(shots, 'preset-delete-question.png') });
  await page.locator('.delete-area .danger').click();
  await page.getByText('Preset deleted.').waitFor();
  const after = await ipc(host, 'get_app_state');
  check(after.presets.length === 1 && after.presets[0].id === first.id, 'the back end no longer lists the preset');
  const entries = await page.locator('#panel-settings .preset-item strong').allTextContents();
  check(entries.length === 1 && entries[0] === 'First', `the list shows what is left: ${entries}`);
  await page.getByRole('tab', { name: 'Manual' }).click();
  const manual = await page.locator('#panel-manual').innerText();
  check(manual.includes('First') && !manual.includes('Second'), 'the Manual tab selects the first preset left');
});
