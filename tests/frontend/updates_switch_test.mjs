// The automatic-updates switch in the Settings dialog against the real back end: switched off and
// on it writes update-preferences.json; with the data folder made immutable (chattr +i) the write
// fails, the switch returns and the failure shows as it comes.
//
// usage: node updates_switch_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, openPage, runBrowserTest, waitFor } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);

const preferences = (dataDir) => {
  try {
    return readFileSync(join(dataDir, 'update-preferences.json'), 'utf8');
  } catch {
    return null;
  }
};

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const dataDir = join(temp, 'data');
  const host = await serve([], { dataDir });
  const page = await openPage(browser, host);
  await page.getByRole('button', { name: 'Settings' }).click();
  const panel = page.getByRole('region', { name: 'Application updates' });
  const automatic = panel.getByLabel(/Keep Print up to date/);
  await automatic.waitFor();
  check(await automatic.isChecked(), 'automatic updates start switched on');

  await automatic.uncheck();
  check(await waitFor(() => preferences(dataDir) === '{"automatic":false}'), `switched off: ${preferences(dataDir)}`);
  check(await waitFor(async () => !(await automatic.isChecked()) && (await automatic.isEnabled())), 'the switch stays off');
  await automatic.check();
  check(await waitFor(() => preferences(dataDir) === '{"automatic":true}'), `switched on again: ${preferences(dataDir)}`);
  await waitFor(() => automatic.isEnabled());

  execFileSync('chattr', ['+i', dataDir]);
  try {
    await automatic.click();
    const alert = panel.getByRole('alert');
    await alert.waitFor();
    const text = await alert.textContent();
    check(text.length > 0 && text !== 'undefined', `the failure shows as it comes: ${text}`);
    check(await waitFor(async () => (await automatic.isChecked()) && (await automatic.isEnabled())), 'the switch returns to on');
    check(preferences(dataDir) === '{"automatic":true}', 'the file still holds the earlier choice');
    await page.screenshot({ path: join(shots, 'updates-switch-refused.png') });
  } finally {
    execFileSync('chattr', ['-i', dataDir]);
  }
});
