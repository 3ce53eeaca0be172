// The Manual tab's main road in Chromium against the real back end: a preset without driver
// settings, a two-page PDF, printer settings, preview, two copies, and the History tab.
//
// usage: node manual_road_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, ipc, openPage, pdfBytes, receivedJobs, receivedPages, runBrowserTest, savePreset, waitFor, writeFile } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', 'orientation-requested': '3', copies: '1' };

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  // A file name that would be markup if the page took it for HTML.
  const artwork = writeFile(join(temp, 'files'), '<b>x<b>.pdf', pdfBytes(2, 288, 432));
  const host = await serve([
    { kind: 'pick_file', paths: [artwork] },
    { kind: 'print_settings', ok: true, options: SETTINGS },
    { kind: 'open_document' },
  ]);
  const preset = await savePreset(host, 'Photo road', 'photo');
  check(preset.settingsReady === false, 'the preset is saved without driver settings');
  const page = await openPage(browser, host);

  await page.getByRole('button', { name: 'Choose file' }).click();
  await page.getByText('Choose paper, color and quality for Photo road.').waitFor();
  check(true, '"Choose file" with a two-page PDF shows the setup strip');
  const name = page.locator('.file-info strong');
  check((await name.textContent()) === '<b>x<b>.pdf' && (await page.locator('.file-info b').count()) === 0,
    'the file name shows literally, not as markup');

  await page.getByRole('button', { name: 'Printer settings…' }).click();
  await page.getByText('Printer settings saved.').waitFor();
  check(true, '"Printer settings…" answered OK gives "Printer settings saved."');
  await page.getByRole('img', { name: /^Artwork preview, first page/ }).waitFor();
  check(true, 'the preview image is shown');
  await page.getByRole('heading', { name: 'Ready to print' }).waitFor();
  const details = await page.locator('.file-info span').textContent();
  check(/^PDF · 2 pages · 4 × 6 in$/.test(details), `the file line gives format, pages and size: ${details}`);

  const unnamed = await page.evaluate(() =>
    [...document.querySelectorAll('#panel-manual button, #panel-manual input, .app-sidebar button')]
      .filter((control) => control.getClientRects().length > 0)
      .filter((control) => {
        const labelled = control.getAttribute('aria-label') || [...(control.labels ?? [])].map((l) => l.textContent).join('');
        return !(labelled || control.textContent).trim();
      })
      .map((control) => control.outerHTML.slice(0, 80)),
  );
  check(unnamed.length === 0, `every button and field on the road has an accessible name: ${JSON.stringify(unnamed)}`);

  await page.getByRole('button', { name: 'Preview PDF' }).click();
  check(await waitFor(() => /opened .*\.pdf/.test(host.stderr)), '"Preview PDF" opens the preview PDF');

  await page.getByRole('spinbutton', { name: 'Copies' }).fill('2');
  const print = page.getByRole('button', { name: 'Print', exact: true });
  await print.dblclick();
  await page.getByText('Sent to printer. Check the printer for the finished pages.').waitFor();
  const calls = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'print_file').length);
  check(calls === 1, `a second click on "Print" while printing sends nothing (${calls} print_file)`);

  const jobs = receivedJobs('photo', temp);
  const pages = jobs.reduce((sum, job) => sum + receivedPages(job), 0);
  check(jobs.length === 1 && pages === 4, `the printer received one job of 4 pages (${jobs.length} jobs, ${pages} pages)`);
  await page.screenshot({ path: join(shots, 'manual-ready.png') });

  await page.getByRole('tab', { name: 'History' }).click();
  const item = page.locator('#panel-history .history-item').first();
  const text = await item.innerText();
  check(text.includes('Sent to printer') && text.includes('Manual · photo · Photo road · '), `History lists the job: ${text}`);
  check(text.includes(`2 copies · ${artwork}`), 'History gives the copies and the path');
  const job = (await ipc(host, 'get_app_state')).jobs[0];
  check(Boolean(job?.message) && text.includes(job.message), 'History gives the job message');
  await page.screenshot({ path: join(shots, 'history.png') });
});
