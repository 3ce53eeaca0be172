// The Watch folder road from one ready preset: the folders through the folder picker, the automatic
// save, a reload, monitoring that prints a PDF written into the folder, History, and the stop.
//
// usage: node watch_folder_road_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { check, ipc, openPage, pdfBytes, receivedJobs, runBrowserTest, savePreset, waitFor, writeFile } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', 'orientation-requested': '3', copies: '1' };

// After window.__latePoll is set, the next poll's answer reaches the page 1.5 s late.
const LATE_POLL = `
  const plain = window.__corvanta.invoke;
  window.__corvanta.invoke = (cmd, args) => {
    const answer = plain(cmd, args);
    if (cmd !== 'get_automation_state' || !window.__latePoll) return answer;
    window.__latePoll = false;
    window.__latePollAsked = true;
    return answer.then((value) => new Promise((done) => setTimeout(() => {
      window.__latePollAnswered = true;
      done(value);
    }, 1500)));
  };`;

const calls = (page, cmd) => page.evaluate((name) => window.__calls.filter((c) => c.cmd === name), cmd);
const statusNote = (page) => page.locator('#panel-automated .automation-controls [role="status"]').textContent();
const pill = (page) => page.locator('#panel-automated .cv-state-pill').textContent();

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  // A folder name that is markup must show as text.
  const incoming = join(temp, 'drop', '<b>x<b>');
  const sent = join(temp, 'drop', 'sent');
  mkdirSync(incoming, { recursive: true });
  mkdirSync(sent, { recursive: true });
  const host = await serve([
    { kind: 'print_settings', ok: true, options: SETTINGS },
    { kind: 'pick_folder', path: incoming },
    { kind: 'pick_folder', path: sent },
  ]);
  const saved = await savePreset(host, 'Photo hot', 'photo');
  await ipc(host, 'open_print_settings', { presetId: saved.id });
  let page = await openPage(browser, host);
  await page.getByRole('tab', { name: 'Watch folder' }).click();
  const panel = page.locator('#panel-automated');
  check(await panel.getByRole('button', { name: 'Change preset Photo hot' }).isVisible(), 'the draft starts with the ready preset');
  check((await statusNote(page)) === 'Choose a watch folder.', 'the note asks for a watch folder');

  await panel.getByRole('button', { name: 'Choose watch folder' }).click();
  await waitFor(async () => (await statusNote(page)) === 'Choose a sent files folder.');
  check((await statusNote(page)) === 'Choose a sent files folder.', 'after the watch folder the note asks for a sent folder');
  const trigger = panel.getByRole('button', { name: 'Choose watch folder' });
  check((await trigger.locator('strong').textContent()) === '<b>x<b>', 'the folder name shows as text');
  check((await trigger.locator('b').count()) === 0, 'the folder name makes no markup');
  await page.waitForTimeout(700);
  check((await calls(page, 'save_automation_config')).length === 0, 'an incomplete draft is never saved');

  await panel.getByRole('button', { name: 'Choose sent files folder' }).click();
  await waitFor(async () => (await statusNote(page)) === 'Saving settings…', 5000);
  check((await statusNote(page)) === 'Saving settings…', '"Saving settings…" while the save is on its way');
  check(await panel.getByRole('button', { name: 'Start monitoring & printing' }).isDisabled(), 'Start waits for the save');
  await waitFor(async () => (await statusNote(page)) === 'Only new files will print, unless you include existing files.');
  const saves = await calls(page, 'save_automation_config');
  const picked = (await calls(page, 'pick_folder'))[1];
  const delay = saves.length ? saves[0].at - picked.at : -1;
  check(saves.length === 1 && delay >= 350 && delay < 2500, `one save about 350 ms after the sent folder (${saves.length}, ${Math.round(delay)} ms)`);
  check(saves[0]?.args.config.incomingFolder === incoming && saves[0]?.args.config.sentFolder === sent, 'the save carries both folders');

  await page.close();
  page = await openPage(browser, host, undefined, [LATE_POLL]);
  await page.getByRole('tab', { name: 'Watch folder' }).click();
  const again = page.locator('#panel-automated');
  check((await again.getByRole('button', { name: 'Choose sent files folder' }).locator('strong').textContent()) === 'sent', 'a reload keeps the folders');
  await page.waitForTimeout(700);
  check((await calls(page, 'save_automation_config')).length === 0, 'a reload saves nothing');

  // A poll asked before the start answers after it: its stopped state must not come back.
  await page.evaluate(() => {
    window.__latePoll = true;
    window.__pills = [];
    const target = document.querySelector('#panel-automated .cv-state-pill');
    new MutationObserver(() => window.__pills.push(target.textContent)).observe(target, { childList: true, characterData: true, subtree: true });
  });
  await waitFor(() => page.evaluate(() => window.__latePollAsked === true), 10000);
  await again.getByRole('button', { name: 'Start monitoring & printing' }).click();
  await waitFor(async () => (await pill(page)) === 'Monitoring & printing');
  await waitFor(() => page.evaluate(() => window.__latePollAnswered === true), 5000);
  await page.waitForTimeout(300);
  const startPills = await page.evaluate(() => window.__pills);
  check(startPills.join() === 'Monitoring & printing', `a poll asked before the start is dropped (${startPills.join(', ')})`);
  check((await pill(page)) === 'Monitoring & printing', 'the pill says monitoring');
  check(await again.getByRole('button', { name: 'Choose watch folder' }).isDisabled(), 'the folder buttons are disabled while monitoring');
  check(await again.getByRole('checkbox', { name: /Include existing/ }).isDisabled(), 'the checkbox is disabled while monitoring');
  check(await page.locator('.global-automation').getByText('Automation running').isVisible(), 'the header says "Automation running"');
  await page.screenshot({ path: join(shots, 'watch-folder-monitoring.png') });

  writeFile(incoming, 'sheet one.pdf', pdfBytes(1, 288, 432));
  check(await waitFor(() => receivedJobs('photo', temp).length >= 1, 40000), 'the PDF reaches the printer');
  await page.getByRole('tab', { name: 'History' }).click();
  const moved = page.locator('#panel-history .history-item', { hasText: 'sheet one.pdf' });
  check(await waitFor(async () => (await moved.count()) === 1 && (await moved.innerText()).includes('Moved'), 30000), 'History shows the file as moved');
  const text = (await moved.count()) ? await moved.innerText() : '';
  check(text.includes('Automated · photo · Photo hot'), `History lists it as automated: ${text}`);
  check(receivedJobs('photo', temp).length === 1, 'the file printed once');

  await page.getByRole('tab', { name: 'Watch folder' }).click();
  await page.evaluate(() => {
    window.__pills = [];
    const target = document.querySelector('#panel-automated .cv-state-pill');
    new MutationObserver(() => window.__pills.push(target.textContent)).observe(target, { childList: true, characterData: true, subtree: true });
  });
  await again.getByRole('button', { name: 'Stop monitoring' }).click();
  await waitFor(async () => (await pill(page)) === 'Stopped');
  const pills = await page.evaluate(() => window.__pills);
  check(pills.includes('Stopping…') && pills.at(-1) === 'Stopped', `the stop shows "Stopping…", then "Stopped" (${pills.join(', ')})`);
  check(!(await again.getByRole('button', { name: 'Choose watch folder' }).isDisabled()), 'the inputs are enabled again');
});
