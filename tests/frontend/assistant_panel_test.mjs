// The Assistant tab in Chromium against the real receiver: defaults from empty storage, a start on
// this computer only, the stored settings and their order, the stop, and a port already taken.
//
// usage: node assistant_panel_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { createHash } from 'node:crypto';
import { request } from 'node:https';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { check, ipc, openPage, pdfBytes, receivedJobs, receivedPages, runBrowserTest, waitFor } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', copies: '1' };

// A listener of our own on a free loopback port: the port stays taken while it lives.
function takenPort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const stored = (page) => page.evaluate(() => localStorage.getItem('corvanta.assistant.v1'));

const hex = (text) => text.replace(/:/g, '').toLowerCase();

// A paired device's upload: TLS to the receiver's own certificate, pinned by its fingerprint,
// with the pairing's token; answers the status and the parsed body.
function submitSheet(pairing, target, body) {
  return new Promise((resolve, reject) => {
    const url = new URL(pairing.url);
    const sent = request(
      {
        host: url.hostname,
        port: url.port,
        path: target,
        method: 'POST',
        rejectUnauthorized: false,
        headers: {
          Authorization: `Bearer ${pairing.token}`,
          'Content-Length': body.length,
          'x-artwork-sha256': createHash('sha256').update(body).digest('hex'),
        },
      },
      (answer) => {
        const pinned = hex(answer.socket.getPeerCertificate().fingerprint256 ?? '') === hex(pairing.fingerprint);
        let text = '';
        answer.on('data', (chunk) => (text += chunk));
        answer.on('end', () => (pinned ? resolve({ status: answer.statusCode, body: JSON.parse(text) }) : reject(new Error('not the pinned certificate'))));
      },
    );
    sent.once('error', reject);
    sent.end(body);
  });
}

// A PDF from a paired device: listed in the panel, then submitted, and at the test printers.
async function pairedDeviceSheet(page, host, panel, preset, temp) {
  const before = receivedJobs('photo', temp).length;
  const { pairing } = await ipc(host, 'assistant_status');
  // A page smaller than the sheet, so that nothing enters the printer's margins.
  const sheet = pdfBytes(1, 283, 425);
  const answer = await submitSheet(pairing, `/v1/jobs/booth-1?presetId=${preset.id}&widthMm=152.4&heightMm=203.2`, sheet);
  check(answer.body?.status === 'queued', `the receiver takes the sheet: ${JSON.stringify(answer)}`);
  const row = page.locator('.assistant-jobs tbody tr');
  await row.first().waitFor();
  check((await row.count()) === 1, 'the sheet is listed');
  check(await waitFor(async () => (await row.locator('td').nth(2).textContent()) === 'submitted', 30000),
    `the sheet is submitted: ${await row.locator('td').nth(2).textContent()} ${await row.locator('td').nth(3).textContent()}`);
  check((await row.locator('td').nth(1).textContent()) === 'Strips <b>bold</b>', 'the preset name shows as text');
  check(await waitFor(() => receivedJobs('photo', temp).length === before + 1), 'the job reached the test printer');
  const jobs = receivedJobs('photo', temp);
  check(receivedPages(jobs[jobs.length - 1]) === 1, 'the scheduler holds its one page');
  check((await panel.locator('.assistant-jobs').count()) === 1, 'the sheets stay in the panel');
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const host = await serve([{ kind: 'print_settings', ok: true, options: SETTINGS }]);
  const printer = (await ipc(host, 'get_printers')).find((p) => p.name === 'photo');
  const preset = await ipc(host, 'save_preset', {
    preset: { name: 'Strips <b>bold</b>', printerId: printer.id, scalePercent: 100, offsetXMm: 0, offsetYMm: 0 },
  });
  await ipc(host, 'open_print_settings', { presetId: preset.id });

  const page = await openPage(browser, host);
  await page.getByRole('tab', { name: 'Assistant' }).click();
  const panel = page.locator('#panel-assistant');
  const label = `Strips <b>bold</b> · ${printer.name}`;
  await panel.getByLabel(label).waitFor();
  check((await panel.locator('#assistant-port').inputValue()) === '6501', 'empty storage shows the port 6501');
  check(await panel.getByLabel('Allow devices on this Wi-Fi network').isChecked(), 'LAN is ticked');
  check(await panel.getByLabel('Start Assistant when Print opens').isChecked(), 'auto start is ticked');
  check(!(await panel.getByLabel('Keep actual size and allow clipping at unprintable paper edges').isChecked()),
    'margin clipping is not ticked');
  const start = panel.getByRole('button', { name: 'Start Assistant' });
  check(await start.isDisabled(), 'Start waits for a ticked preset');

  const blocker = await takenPort();
  const busyPort = blocker.address().port;
  await panel.getByLabel(label).check();
  await panel.getByLabel('Allow devices on this Wi-Fi network').uncheck();
  await panel.locator('#assistant-port').fill(String(busyPort));
  await start.click();
  const alert = panel.getByRole('alert');
  await alert.waitFor();
  const failure = await alert.textContent();
  check(failure.startsWith('Could not start Assistant: '), `a taken port fails the start: ${failure}`);
  check((await stored(page)) === null, 'a failed start stores nothing');
  await page.waitForTimeout(6500);
  check((await alert.textContent()) === failure, 'the failure stays across good polls');

  await new Promise((resolve) => blocker.close(resolve));
  await start.click();
  await panel.getByRole('heading', { name: 'Ready to receive' }).waitFor();
  check((await panel.getByRole('alert').count()) === 0, 'Start clears the failure');
  const url = `https://127.0.0.1:${busyPort}`;
  check((await panel.getByText(`Encrypted connection · ${url}`, { exact: true }).count()) === 1, 'the URL line shows');
  check((await panel.locator('.assistant-pair').count()) === 0, 'this computer only: no pairing block');
  check(await panel.locator('#assistant-port').isDisabled(), 'the port is locked while running');
  check(await panel.getByLabel(label).isDisabled(), 'the presets are locked while running');
  check(
    (await stored(page)) ===
      JSON.stringify({ enabled: true, autoStart: true, port: busyPort, allowLan: false, presetIds: [preset.id], acceptMarginClipping: false }),
    `the settings are stored in order: ${await stored(page)}`,
  );
  check((await ipc(host, 'assistant_status')).running === true, 'the receiver runs');
  await pairedDeviceSheet(page, host, panel, preset, temp);
  await page.screenshot({ path: join(shots, 'assistant-running.png'), fullPage: true });

  await panel.getByRole('button', { name: 'Stop Assistant' }).click();
  await panel.getByRole('heading', { name: 'Connect your booth' }).waitFor();
  check(JSON.parse(await stored(page)).enabled === false, 'Stop stores enabled false');
  check(await waitFor(async () => (await ipc(host, 'assistant_status')).running === false), 'the receiver stopped');

  // Left enabled with auto start: a new page starts it once, with the stored values.
  await page.evaluate(() => {
    const settings = JSON.parse(localStorage.getItem('corvanta.assistant.v1'));
    localStorage.setItem('corvanta.assistant.v1', JSON.stringify({ ...settings, enabled: true }));
  });
  await page.reload();
  await page.getByRole('tablist', { name: 'Print navigation' }).waitFor();
  check(await waitFor(async () => (await ipc(host, 'assistant_status')).running === true), 'the reload starts the receiver');
  const starts = await page.evaluate(() => window.__calls.filter((call) => call.cmd === 'assistant_start'));
  check(starts.length === 1 && JSON.stringify(starts[0].args) ===
    JSON.stringify({ port: busyPort, allowLan: false, presetIds: [preset.id], acceptMarginClipping: false }),
  `one start with the stored values: ${JSON.stringify(starts)}`);
  await ipc(host, 'assistant_stop');

  // Enabled without auto start: a new page leaves the receiver stopped.
  await page.evaluate(() => {
    const settings = JSON.parse(localStorage.getItem('corvanta.assistant.v1'));
    localStorage.setItem('corvanta.assistant.v1', JSON.stringify({ ...settings, enabled: true, autoStart: false }));
  });
  await page.reload();
  await page.getByRole('tablist', { name: 'Print navigation' }).waitFor();
  await page.waitForFunction(() => window.__calls.filter((call) => call.cmd === 'assistant_status').length >= 2);
  const none = await page.evaluate(() => window.__calls.filter((call) => call.cmd === 'assistant_start').length);
  check(none === 0 && (await ipc(host, 'assistant_status')).running === false, 'auto start off: no start after two polls');
});
