// What the Events browser tests share: a network namespace of the test's own (lo only, with the
// public file host's address and a hosts file over /etc/hosts), the sheet file host and the fake
// account and events service inside it, a signed-in page, and the events service's wire format.
// The rig's scheduler listens on localhost TCP outside the namespace: a relay carries its port in
// through a Unix socket in the test's folder.
import { spawn } from 'node:child_process';
import { appendFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { accountDesktop, openAccountPage } from './account_support.mjs';
import { relay, runBrowserTest, schedulerPort, tempFolder, waitFor, writeFile } from './browser_support.mjs';

const SUPPORT = join(dirname(fileURLToPath(import.meta.url)), '..', 'support');
export const FILE_HOST = 'files.example.test';
const FILE_HOST_ADDRESS = '198.51.100.10';
const PROXY_ADDRESS = '198.51.100.20';
export const SHEET_URL = `https://${FILE_HOST}/sheet.png`;

// Runs this script again inside a new network and mount namespace and ends with its status.
async function outside(script) {
  const folder = tempFolder('events-outside-');
  const socket = join(folder, 'scheduler.sock');
  const hosts = join(folder, 'hosts');
  writeFileSync(hosts, `127.0.0.1 localhost\n::1 localhost\n${FILE_HOST_ADDRESS} ${FILE_HOST}\n`);
  const server = await relay(socket, () => connect(schedulerPort(), '127.0.0.1'));
  const setUp =
    `ip link set lo up && ip addr add ${FILE_HOST_ADDRESS}/32 dev lo && ip addr add ${PROXY_ADDRESS}/32 dev lo && ` +
    `mount --bind '${hosts}' /etc/hosts && exec "$0" "$@"`;
  const inside = spawn('unshare', ['--net', '--mount', '--', 'sh', '-c', setUp, process.execPath, script, '--inside', socket, ...process.argv.slice(2)], {
    stdio: 'inherit',
  });
  const code = await new Promise((resolve) => inside.once('exit', (exitCode) => resolve(exitCode ?? 1)));
  server.close();
  rmSync(folder, { recursive: true, force: true });
  process.exit(code);
}

// The sheet file host on :443 of the public address, serving until its input ends; answers once
// it listens.
function startFileHost(folder) {
  const child = spawn('python3', [join(SUPPORT, 'fake_file_server.py'), folder, join(folder, 'requests.log'), FILE_HOST, FILE_HOST_ADDRESS, `${PROXY_ADDRESS}:3128`], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8' },
  });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk.toString();
      if (text.includes('ready\n')) resolve(child);
    });
    child.once('exit', () => reject(new Error('the file host did not start')));
  });
}

// The file host's requests so far: address, path and authorization of each.
export function fileHostRequests(folder) {
  try {
    return readFileSync(join(folder, 'requests.log'), 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
  } catch {
    return [];
  }
}

// Serves `bytes` at the address answered, `name` of letters and digits only.
function hostFile(folder, name, bytes) {
  writeFile(join(folder, 'files'), name, bytes);
  return `https://${FILE_HOST}/files/${name}`;
}

// The scheduler's port inside the namespace, carried out through `socket`, until stdin ends.
async function relayScheduler(socket) {
  const port = schedulerPort();
  const relays = [];
  for (const address of ['127.0.0.1', '::1']) relays.push(await relay({ host: address, port }, () => connect(socket)));
  process.stdout.write('relaying\n');
  process.stdin.on('end', () => relays.forEach((server) => server.close()));
  process.stdin.resume();
}

// The relay runs in a process of its own, so that a test asking the scheduler synchronously
// (receivedJobs) does not stop it.
function startRelay(script, socket) {
  const child = spawn(process.execPath, [script, '--relay', socket], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', () => resolve(child));
    child.once('exit', () => reject(new Error('the scheduler relay did not start')));
  });
}

async function inside(script, body) {
  const [socket, testHost, frontendDir, shots] = process.argv.slice(3);
  const relayChild = await startRelay(script, socket);
  const folder = tempFolder('events-world-');
  const filesFolder = join(folder, 'file-host');
  mkdirSync(filesFolder);
  const files = await startFileHost(filesFolder);
  const desktop = await accountDesktop(folder);
  // The host trusts one file of roots for every cloud client: the account's and the file host's.
  appendFileSync(desktop.service.ca, readFileSync(join(filesFolder, 'ca.pem')));
  runBrowserTest(testHost, frontendDir, async (test) => {
    try {
      await body({
        ...test,
        desktop,
        shots,
        fileRequests: () => fileHostRequests(filesFolder),
        hostFile: (name, bytes) => hostFile(filesFolder, name, bytes),
        serveSignedIn: (dialogs = []) => test.serve(dialogs, { args: desktop.hostArgs }),
      });
    } finally {
      // Chromium writes below the world's home folder (its crash reports): it ends before the folder goes.
      await test.browser.close();
      relayChild.stdin.end();
      files.kill('SIGKILL');
      desktop.close();
      // The killed children may still be writing into the folder for a moment.
      rmSync(folder, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    }
  });
}

// Runs `body` in the events world; `script` is the test file's own path (import.meta.url).
export async function runEventsTest(scriptUrl, body) {
  const script = fileURLToPath(scriptUrl);
  if (process.argv[2] === '--inside') await inside(script, body);
  else if (process.argv[2] === '--relay') await relayScheduler(process.argv[3]);
  else await outside(script);
}

// The events service's answers.
export function page(data, pageNo = 1, totalPages = 1) {
  return { page: pageNo, totalPages, data };
}

export function serviceEvent(uuid, name, startDate = '2026-05-01') {
  return { uuid, name, startDate };
}

export function servicePrint(id, { fileName, amount = 1, isPrinted = false, fileUrl = SHEET_URL, contentType = 'image/png' } = {}) {
  return {
    id,
    name: `print ${id}`,
    amount,
    createdAt: '2026-01-02T03:04:05Z',
    contentType,
    fileUrl,
    isPrinted,
    ...(fileName ? { fileName } : {}),
  };
}

export async function offerEvents(service, events) {
  await service.defaultReply('/api/v1/events', 200, page(events));
}

// An event's prints, each also answered on its own path.
export async function offerPrints(service, eventId, prints) {
  await service.defaultReply(`/api/v1/events/${eventId}/prints`, 200, page(prints));
  for (const print of prints) await service.defaultReply(`/api/v1/events/${eventId}/prints/${print.id}`, 200, print);
}

// A page on the Events tab, signed in through the sign-in screen unless the host already is.
export async function openEventsPage(browser, host, desktop, scripts = [], { signedIn = true, clock = false } = {}) {
  const tab = await openAccountPage(browser, host, desktop, { scripts, signedIn, clock });
  await tab.getByRole('tab', { name: 'Events', exact: true }).click();
  await tab.locator('.cv-event-workspace').waitFor();
  return tab;
}

// Chooses events by name in the Monitoring view's chooser and closes it.
export async function chooseEvents(tab, names) {
  const workspace = tab.locator('.cv-event-workspace');
  await workspace.locator('.cv-selection-trigger').click();
  const choices = workspace.getByRole('group', { name: 'Events' });
  await waitFor(async () => (await choices.getAttribute('aria-busy')) === 'false', 60000);
  for (const name of names) await choices.getByRole('button', { name, exact: true }).click();
  await workspace.getByRole('button', { name: 'Done choosing events' }).click();
}

export function viewTab(tab, name) {
  return tab.getByRole('tablist', { name: 'Event workspace views' }).getByRole('tab', { name });
}

// The page's calls of `cmd`, as noted by the bridge.
export async function callsOf(tab, cmd) {
  return tab.evaluate((name) => window.__calls.filter((call) => call.cmd === name), cmd);
}
