// The Assistant on the local network, in Chromium: the receiver runs in the test's own network
// namespace (an address on lo and a default route through it), so nothing listens on the
// machine's network. The QR code decodes (zbarimg) to the connection code, the code box holds the
// pairing object with its keys in order, and local storage holds no token. The rig's scheduler
// listens on localhost TCP outside the namespace: a relay carries its port in through a Unix
// socket in the test's folder.
//
// usage: node lan_pairing_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { execFileSync, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { check, ipc, openPage, relay, runBrowserTest, schedulerPort, tempFolder } from './browser_support.mjs';

const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', copies: '1' };
const LAN_ADDRESS = '10.203.0.2';
const PAIRING_KEYS = ['fingerprint', 'name', 'serverId', 'token', 'url', 'version'];

async function outside() {
  const [testHost, frontendDir, shots] = process.argv.slice(2);
  const folder = tempFolder('lan-pairing-');
  const socket = join(folder, 'scheduler.sock');
  const server = await relay(socket, () => connect(schedulerPort(), '127.0.0.1'));
  const setUp = `ip link set lo up && ip addr add ${LAN_ADDRESS}/24 dev lo && ip route add default dev lo && exec "$0" "$@"`;
  const inside = spawn('unshare', ['--net', '--', 'sh', '-c', setUp, process.execPath, process.argv[1], '--inside', socket, testHost, frontendDir, shots], {
    stdio: 'inherit',
  });
  const code = await new Promise((resolve) => inside.once('exit', (exitCode) => resolve(exitCode ?? 1)));
  server.close();
  execFileSync('rm', ['-rf', folder]);
  process.exit(code);
}

async function assistantOnTheNetwork({ browser, serve, temp }, shots) {
  const host = await serve([{ kind: 'print_settings', ok: true, options: SETTINGS }]);
  const printer = (await ipc(host, 'get_printers')).find((p) => p.name === 'photo');
  const preset = await ipc(host, 'save_preset', {
    preset: { name: 'Strips', printerId: printer.id, scalePercent: 100, offsetXMm: 0, offsetYMm: 0 },
  });
  await ipc(host, 'open_print_settings', { presetId: preset.id });

  const page = await openPage(browser, host);
  await page.getByRole('tab', { name: 'Assistant' }).click();
  const panel = page.locator('#panel-assistant');
  await panel.getByLabel(`Strips · ${printer.name}`).check();
  check(await panel.getByLabel('Allow devices on this Wi-Fi network').isChecked(), 'LAN is ticked');
  await panel.getByRole('button', { name: 'Start Assistant' }).click();
  await panel.getByRole('heading', { name: 'Ready to receive' }).waitFor();
  const image = panel.getByRole('img', { name: 'Scan with CORVANTA Booth to connect' });
  await image.waitFor();

  const { pairing } = await ipc(host, 'assistant_status');
  const code = JSON.stringify(pairing);
  check(pairing.url === `https://${LAN_ADDRESS}:6501`, `the pairing names the network address: ${pairing.url}`);
  const png = join(temp, 'pairing-qr.png');
  const source = await image.getAttribute('src');
  writeFileSync(png, Buffer.from(source.slice(source.indexOf(',') + 1), 'base64'));
  const decoded = execFileSync('zbarimg', ['--raw', '-q', png], { encoding: 'utf8' }).replace(/\n$/, '');
  check(decoded === code, 'the QR code decodes to the connection code');

  await panel.getByRole('button', { name: 'Show connection code' }).click();
  const box = await panel.getByRole('textbox', { name: /Connection code/ }).inputValue();
  check(box === code, 'the code box holds the pairing object');
  check(JSON.stringify(Object.keys(JSON.parse(box))) === JSON.stringify(PAIRING_KEYS), `its keys in order: ${Object.keys(JSON.parse(box))}`);
  const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }));
  check(!storage.includes(pairing.token), 'local storage holds no token');
  await page.screenshot({ path: join(shots, 'assistant-lan.png'), fullPage: true });
  await ipc(host, 'assistant_stop');
}

async function inside() {
  const [socket, testHost, frontendDir, shots] = process.argv.slice(3);
  const port = schedulerPort();
  const relays = [];
  for (const address of ['127.0.0.1', '::1'])
    relays.push(await relay({ host: address, port }, () => connect(socket)));
  // The relays would keep the process alive once the test is over.
  runBrowserTest(testHost, frontendDir, async (test) => {
    try {
      await assistantOnTheNetwork(test, shots);
    } finally {
      relays.forEach((server) => server.close());
    }
  });
}

if (process.argv[2] === '--inside') await inside();
else await outside();
