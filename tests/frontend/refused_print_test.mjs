// Failures as they come: a file dialog that fails, and a print the back end refuses (the rig's
// queue that accepts no jobs), whose text is the error notice while the refreshed history lists
// the failed job.
//
// usage: node refused_print_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, openPage, pdfBytes, runBrowserTest, savePreset, writeFile } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
// The back end puts its own words before the dialog's.
const PICKER_FAILURE = '<i>scripted</i> failure';
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', 'orientation-requested': '3', copies: '1' };

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const pdf = writeFile(join(temp, 'files'), 'sheet.pdf', pdfBytes(1, 288, 432));
  const host = await serve([
    { kind: 'print_settings', ok: true, options: SETTINGS },
    { kind: 'pick_file', fail: PICKER_FAILURE },
    { kind: 'pick_file', paths: [pdf] },
  ]);
  const saved = await savePreset(host, 'Refusing', 'rejecting');
  await ipc(host, 'open_print_settings', { presetId: saved.id });
  const page = await openPage(browser, host);
  await page.getByRole('button', { name: 'Choose file' }).click();
  const failed = page.locator('.workspace > .notice.error span');
  await failed.waitFor();
  check((await failed.textContent()).endsWith(`: ${PICKER_FAILURE}`) && (await failed.locator('i').count()) === 0,
    `a failed file dialog shows its text as it comes, as text: ${await failed.textContent()}`);
  await page.getByRole('button', { name: 'Choose file' }).click();
  await page.getByRole('heading', { name: 'Ready to print' }).waitFor();
  await page.getByRole('button', { name: 'Print', exact: true }).click();
  const notice = page.locator('.workspace > .notice.error');
  await notice.waitFor();
  const text = (await notice.locator('span').textContent()) ?? '';
  const job = (await ipc(host, 'get_app_state')).jobs[0];
  check(job?.status === 'failed', `the back end recorded a failed job: ${job?.status}`);
  check(text.length > 0 && text === job?.message, `the notice is the back end's text: ${text}`);
  check((await notice.getAttribute('role')) === 'alert', 'the error notice is an alert');
  await page.screenshot({ path: join(shots, 'refused-print.png') });

  await page.getByRole('tab', { name: 'History' }).click();
  const item = page.locator('#panel-history .history-item').first();
  check((await item.locator('.status-tag.failed').textContent()) === 'Failed', 'the refreshed history lists the failed job');
});
