// What the browser tests share: the test host serving the built front end on a free port of its
// own, Debian's chromium driven by playwright-core, small PDF and PNG files, and the rig's output.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';
import { createRequire } from 'node:module';
import { holdClock } from './page_clock.mjs';

const require = createRequire(import.meta.url);

export function loadPlaywright(frontendDir) {
  return require(resolve(frontendDir, 'node_modules', 'playwright-core'));
}

export const failures = [];

export function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) failures.push(what);
}

export function tempFolder(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

export async function launchBrowser(playwright) {
  return playwright.chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// A port nobody listens on now; the test host may still lose it to another process, in which case
// it ends and the caller starts it again on another port.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Starts `corvanta-test-host --serve` with its own data folder, dialog answers and further options;
// answers once the host itself reports that it serves on the port (so what answers there is this
// host).
export async function startHost(testHost, { dataDir, dialogs = [], args = [] }) {
  const dialogFile = join(dataDir, '..', `dialogs-${Date.now()}-${Math.random().toString(16).slice(2)}.jsonl`);
  writeFileSync(dialogFile, dialogs.map((line) => JSON.stringify(line)).join('\n') + '\n');
  for (let attempt = 0; attempt < 5; attempt += 1) {
    const port = await freePort();
    const child = spawn(testHost, ['--data-dir', dataDir, '--dialogs', dialogFile, '--serve', String(port), ...args], {
      stdio: ['pipe', 'ignore', 'pipe'],
      env: hostEnvironment(),
    });
    const host = { child, port, base: `http://127.0.0.1:${port}`, stderr: '' };
    const served = await new Promise((resolve) => {
      const expected = `serving http://127.0.0.1:${port}/`;
      child.stderr.on('data', (chunk) => {
        host.stderr += chunk.toString();
        if (host.stderr.includes(expected)) resolve(true);
      });
      child.once('exit', () => resolve(false));
    });
    if (served) return host;
  }
  throw new Error('the test host did not start serving');
}

export async function stopHost(host) {
  if (host.child.exitCode !== null) return;
  host.child.stdin.end();
  await new Promise((resolve) => host.child.once('exit', resolve));
}

export async function ipc(host, cmd, args = {}) {
  const response = await fetch(`${host.base}/ipc`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ cmd, args }),
  });
  const answer = await response.json();
  if ('error' in answer) throw new Error(`${cmd}: ${answer.error}`);
  return answer.ok;
}

// The page's bridge over POST /ipc, installed before the page's own script; every call is noted
// with its name, arguments and time in window.__calls.
export const BRIDGE_SCRIPT = `
  window.__calls = [];
  window.__corvanta = { invoke: (cmd, args = {}) => {
    window.__calls.push({ cmd, args, at: performance.now() });
    return fetch('/ipc', { method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ cmd, args }) })
      .then((r) => r.json()).then((a) => ('ok' in a ? a.ok : Promise.reject(a.error)));
  } };`;

// Counts, per command, the calls under way and the most that were ever under way at once.
// window.__answered() says whether no call is under way and the page has run a few turns of its
// event loop since the last answer, so that what an answer set off (a render, its effects, the next
// call of a chain) has run too. The turns are messages, which no page clock holds back.
export const IN_FLIGHT_SCRIPT = `
  window.__inFlight = {}; window.__maxInFlight = {};
  let underWay = 0, answers = 0, quietAfter = 0;
  const turns = new MessageChannel();
  turns.port1.onmessage = ({ data: [answer, left] }) => {
    if (left > 0) turns.port2.postMessage([answer, left - 1]);
    else quietAfter = answer;
  };
  window.__answered = () => underWay === 0 && quietAfter === answers;
  window.__answerCount = () => answers;
  const plain = window.__corvanta.invoke;
  window.__corvanta.invoke = (cmd, args) => {
    underWay += 1;
    window.__inFlight[cmd] = (window.__inFlight[cmd] ?? 0) + 1;
    window.__maxInFlight[cmd] = Math.max(window.__maxInFlight[cmd] ?? 0, window.__inFlight[cmd]);
    const settle = () => {
      underWay -= 1;
      window.__inFlight[cmd] -= 1;
      answers += 1;
      turns.port2.postMessage([answers, 4]);
    };
    const answer = plain(cmd, args);
    answer.then(settle, settle);
    return answer;
  };`;

// The shell's own timers beside the hot-folder poll: the update badge, the Assistant panel and the
// Events workspace's state poll.
export const SHELL_TIMERS = new Set(['update_status', 'assistant_status', 'assistant_jobs', 'live_events_state']);

// Answers the page's session check with a stand-in account, for the tests of the signed-in shell.
export const SIGNED_IN_SCRIPT = `
  const bridged = window.__corvanta.invoke;
  window.__corvanta.invoke = (cmd, args) => cmd === 'auth_session'
    ? Promise.resolve({ profile: { id: 'u1', name: 'Test operator', email: 'operator@example.test' }, error: null })
    : bridged(cmd, args);`;

// With `clock`, the page's timers and Date follow a page clock (page_clock.mjs), held once the
// shell is ready.
export async function openPage(browser, host, viewport = { width: 1100, height: 790 }, scripts = [], { clock = false } = {}) {
  const context = await browser.newContext({ viewport });
  if (clock) await context.clock.install();
  await context.addInitScript(BRIDGE_SCRIPT);
  await context.addInitScript(SIGNED_IN_SCRIPT);
  for (const script of scripts) await context.addInitScript(script);
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `the page has no script error: ${error.message}`));
  await page.goto(`${host.base}/index.html`);
  await page.getByRole('tablist', { name: 'Print navigation' }).waitFor();
  await page.waitForFunction(() => document.querySelector('main.workspace')?.getAttribute('aria-busy') === 'false');
  if (clock) await holdClock(page);
  return page;
}

export async function printerId(host, name) {
  const printers = await ipc(host, 'get_printers');
  const printer = printers.find((p) => p.name === name);
  if (!printer) throw new Error(`no printer ${name}`);
  return printer.id;
}

export async function savePreset(host, name, queue) {
  return ipc(host, 'save_preset', {
    preset: { name, printerId: await printerId(host, queue), scalePercent: 100, offsetXMm: 0, offsetYMm: 0 },
  });
}

// A PDF of `pages` pages, each `width` × `height` points, with a filled box on every page.
export function pdfBytes(pages, width, height) {
  const objects = [];
  const kids = [];
  for (let i = 0; i < pages; i += 1) {
    const pageNo = 3 + i * 2;
    kids.push(`${pageNo} 0 R`);
    const content = `0.3 0.2 0.6 rg ${width * 0.2} ${height * 0.2} ${width * 0.6} ${height * 0.6} re f`;
    objects[pageNo] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${width} ${height}] /Contents ${pageNo + 1} 0 R >>`;
    objects[pageNo + 1] = `<< /Length ${content.length} >>\nstream\n${content}\nendstream`;
  }
  objects[1] = '<< /Type /Catalog /Pages 2 0 R >>';
  objects[2] = `<< /Type /Pages /Kids [${kids.join(' ')}] /Count ${pages} >>`;
  let text = '%PDF-1.4\n';
  const offsets = [];
  for (let n = 1; n < objects.length; n += 1) {
    offsets[n] = Buffer.byteLength(text);
    text += `${n} 0 obj\n${objects[n]}\nendobj\n`;
  }
  const xref = Buffer.byteLength(text);
  text += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let n = 1; n < objects.length; n += 1) text += `${String(offsets[n]).padStart(10, '0')} 00000 n \n`;
  text += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(text, 'latin1');
}

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k += 1) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// An RGB PNG without a pHYs chunk: it states no resolution.
export function pngBytes(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = y * (width * 3 + 1) + 1 + x * 3;
      rows.set([(x * 255) / width, 90, (y * 255) / height], at);
    }
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export function writeFile(folder, name, bytes) {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, name);
  writeFileSync(path, bytes);
  return path;
}

// The print-system user the test host's jobs carry, so that tests beside this one on the same
// queues never count here.
export const JOB_OWNER = `corvanta-browser-${process.pid}`;

export function hostEnvironment() {
  return { ...process.env, CUPS_USER: JOB_OWNER };
}

// This process's jobs on `queue` as the rig's scheduler holds them: id, state and copies.
export function receivedJobs(queue, folder) {
  const test = join(folder, 'get-jobs.test');
  writeFileSync(
    test,
    `{\nOPERATION Get-Jobs\nGROUP operation-attributes-tag\nATTR charset attributes-charset utf-8\n` +
      `ATTR naturalLanguage attributes-natural-language en\nATTR uri printer-uri $uri\n` +
      `ATTR name requesting-user-name $owner\nATTR keyword which-jobs all\nATTR boolean my-jobs true\n` +
      `ATTR keyword requested-attributes job-id,job-state,copies\n}\n`,
  );
  const text = execFileSync('ipptool', ['-tv', '-d', `owner=${JOB_OWNER}`, `ipp://${process.env.CUPS_SERVER}/printers/${queue}`, test], {
    encoding: 'utf8',
  });
  const jobs = [];
  for (const match of text.matchAll(/^\s+(job-id|job-state|copies) \([^)]*\) = (.*)$/gm)) {
    const [, key, value] = match;
    if (key === 'job-id') jobs.push({ id: Number(value), state: '', copies: 1 });
    else if (jobs.length && key === 'job-state') jobs[jobs.length - 1].state = value;
    else if (jobs.length) jobs[jobs.length - 1].copies = Number(value);
  }
  return jobs;
}

// Pages the scheduler received for a job: the document's pages times its copies.
export function receivedPages(job) {
  const document = join(process.env.CORVANTA_RIG_ROOT ?? '', 'cupsd', 'spool', `d${String(job.id).padStart(5, '0')}-001`);
  const pages = Number(execFileSync('qpdf', ['--show-npages', document], { encoding: 'utf8' }).trim());
  return pages * job.copies;
}

// Every connection to `listen` is carried to what `target` connects to.
export function relay(listen, target) {
  const server = createServer((incoming) => {
    const outgoing = target();
    incoming.pipe(outgoing).pipe(incoming);
    incoming.once('error', () => outgoing.destroy());
    outgoing.once('error', () => incoming.destroy());
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(listen, () => resolve(server));
  });
}

// The rig's scheduler port, from CUPS_SERVER.
export function schedulerPort() {
  const [host, port] = (process.env.CUPS_SERVER ?? '').split(':');
  if (host !== 'localhost' || !port) throw new Error('the test printers are not running');
  return Number(port);
}

export async function waitFor(condition, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await condition()) return true;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return false;
}

export function removeFolder(path) {
  rmSync(path, { recursive: true, force: true });
}

// Runs one browser test: a temporary folder, the browser, test hosts started through `serve`
// (stopped at the end), and an exit status that says whether every check held.
export function runBrowserTest(testHost, frontendDir, body) {
  const run = async () => {
    const temp = tempFolder('browser-test-');
    const hosts = [];
    const browser = await launchBrowser(loadPlaywright(frontendDir));
    const serve = async (dialogs = [], { args = [], dataDir = join(temp, `data-${hosts.length}`) } = {}) => {
      const host = await startHost(testHost, { dataDir, dialogs, args });
      hosts.push(host);
      return host;
    };
    try {
      await body({ temp, browser, serve });
    } finally {
      await browser.close();
      for (const host of hosts) await stopHost(host);
      removeFolder(temp);
    }
    if (failures.length) {
      console.log(`${failures.length} check(s) failed`);
      process.exit(1);
    }
  };
  run().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
