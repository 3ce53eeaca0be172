// The hot-folder poll over an idle minute of page time: 15 requests while stopped, 60 while
// monitoring, never two at once, and nothing else asked meanwhile.
//
// usage: node watch_folder_poll_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { check, IN_FLIGHT_SCRIPT, ipc, openPage, runBrowserTest, savePreset, SHELL_TIMERS } from './browser_support.mjs';
import { advanceClock, answered, pageNow } from './page_clock.mjs';

const [testHost, frontendDir] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', 'orientation-requested': '3', copies: '1' };
const MINUTE_MS = 60000;

// The calls of the minute after now, by command; what was asked at this instant of the held clock
// came before it.
async function minuteOfCalls(page) {
  await answered(page);
  const from = await pageNow(page);
  await advanceClock(page, MINUTE_MS);
  return page.evaluate(
    ([start, end]) => window.__calls.filter((c) => c.at > start && c.at <= end).map((c) => c.cmd),
    [from, from + MINUTE_MS],
  );
}

function checkMinute(calls, expected, tolerance, what) {
  const polls = calls.filter((cmd) => cmd === 'get_automation_state').length;
  const others = calls.filter((cmd) => cmd !== 'get_automation_state' && !SHELL_TIMERS.has(cmd));
  check(Math.abs(polls - expected) <= tolerance, `${what}: ${polls} polls in a minute (${expected} ± ${tolerance})`);
  check(others.length === 0, `${what}: nothing else is asked (${others.join(', ')})`);
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const incoming = join(temp, 'folders', 'incoming');
  const sent = join(temp, 'folders', 'sent');
  mkdirSync(incoming, { recursive: true });
  mkdirSync(sent, { recursive: true });
  const host = await serve([{ kind: 'print_settings', ok: true, options: SETTINGS }]);
  const preset = await savePreset(host, 'Photo poll', 'photo');
  await ipc(host, 'open_print_settings', { presetId: preset.id });
  await ipc(host, 'save_automation_config', {
    config: { presetId: preset.id, presetIds: [preset.id], incomingFolder: incoming, sentFolder: sent, includeExisting: false },
  });
  const page = await openPage(browser, host, undefined, [IN_FLIGHT_SCRIPT], { clock: true });
  await page.getByRole('tab', { name: 'Watch folder' }).click();
  checkMinute(await minuteOfCalls(page), 15, 1, 'stopped');

  await page.locator('#panel-automated').getByRole('button', { name: 'Start monitoring & printing' }).click();
  await page.locator('#panel-automated').getByRole('button', { name: 'Stop monitoring' }).waitFor();
  checkMinute(await minuteOfCalls(page), 60, 2, 'monitoring');
  const most = await page.evaluate(() => window.__maxInFlight.get_automation_state);
  check(most === 1, `never two polls at once (${most})`);
  await page.clock.resume();
  await page.locator('#panel-automated').getByRole('button', { name: 'Stop monitoring' }).click();
  await page.locator('#panel-automated').getByRole('button', { name: 'Start monitoring & printing' }).waitFor();
});
