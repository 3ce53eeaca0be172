// A desktop on which the page can really sign in: a private session bus with an unlocked keyring,
// a default https handler that records the addresses it is handed instead of opening a browser,
// and the fake account service. The test host started with `desktop.hostArgs` uses the service;
// signIn() plays the browser on the host's loopback callback.
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BRIDGE_SCRIPT, check, waitFor } from './browser_support.mjs';

const SUPPORT = join(dirname(fileURLToPath(import.meta.url)), '..', 'support');
export const PROFILE = { id: 7, name: 'Ada Example', email: 'ada@example.test', avatarUrl: null };
export const TOKENS = { access_token: 'at-1', refresh_token: 'rt-1', token_type: 'bearer', expires_in: 3600 };
const KEYRING_PASSWORD = 'test-keyring-password';

// Lines of a child's standard output, one at a time.
function lineReader(stream) {
  let pending = '';
  const lines = [];
  const waiting = [];
  stream.on('data', (chunk) => {
    pending += chunk.toString();
    for (let at = pending.indexOf('\n'); at >= 0; at = pending.indexOf('\n')) {
      const line = pending.slice(0, at);
      pending = pending.slice(at + 1);
      if (waiting.length) waiting.shift()(line);
      else lines.push(line);
    }
  });
  return (timeoutMs = 30000) =>
    lines.length
      ? Promise.resolve(lines.shift())
      : new Promise((resolve, reject) => {
          const timer = setTimeout(() => reject(new Error('no line came')), timeoutMs);
          waiting.push((line) => {
            clearTimeout(timer);
            resolve(line);
          });
        });
}

// HOME and the XDG folders below `home`, with no system folders: only the test's handler answers.
export function privateHome(home) {
  const folders = {
    XDG_DATA_HOME: '.local/share',
    XDG_CONFIG_HOME: '.config',
    XDG_CACHE_HOME: '.cache',
    XDG_RUNTIME_DIR: 'run',
    XDG_DATA_DIRS: 'no-data-dirs',
    XDG_CONFIG_DIRS: 'no-config-dirs',
  };
  process.env.HOME = home;
  for (const [name, folder] of Object.entries(folders)) {
    mkdirSync(join(home, folder), { recursive: true, mode: 0o700 });
    process.env[name] = join(home, folder);
  }
  process.env.DISPLAY = '';
  process.env.WAYLAND_DISPLAY = '';
}

function busConfig(socket) {
  return (
    '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n' +
    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n' +
    `<busconfig>\n  <type>session</type>\n  <listen>unix:path=${socket}</listen>\n  <auth>EXTERNAL</auth>\n` +
    '  <policy context="default">\n    <allow send_destination="*" eavesdrop="true"/>\n' +
    '    <allow eavesdrop="true"/>\n    <allow own="*"/>\n  </policy>\n</busconfig>\n'
  );
}

function defaultCollection() {
  try {
    return execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.secrets', '--object-path',
      '/org/freedesktop/secrets', '--method', 'org.freedesktop.Secret.Service.ReadAlias', 'default'],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return '';
  }
}

// A session bus without service activation, so nothing starts behind the test's back, and
// gnome-keyring serving an unlocked "login" collection; the test's children get its address.
async function startKeyring(home) {
  const socket = join(home, 'run', 'bus');
  const config = join(home, 'session-bus.conf');
  writeFileSync(config, busConfig(socket));
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const address = (await lineReader(bus.stdout)(15000)).trim();
  if (!address.startsWith(`unix:path=${socket},`)) throw new Error('the private session bus did not start');
  process.env.DBUS_SESSION_BUS_ADDRESS = address;
  const keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  keyring.stdin.end(KEYRING_PASSWORD); // no newline: it would be part of the password
  if (!(await waitFor(() => defaultCollection().includes('/collection/login'), 15000)))
    throw new Error('gnome-keyring did not serve the login collection');
  return [keyring, bus];
}

// The scripted account service (tests/support/fake_account_server.py), checked to be this one.
async function startAccountService(folder) {
  const owner = randomBytes(16).toString('hex');
  const child = spawn('python3', [join(SUPPORT, 'fake_account_server.py'), folder, owner], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { PATH: '/usr/bin:/bin', LANG: 'C.UTF-8' },
  });
  const nextLine = lineReader(child.stdout);
  const started = JSON.parse(await nextLine());
  const host = `127.0.0.1:${started.port}`;
  const answer = execFileSync('curl', ['-sS', '--cacert', started.ca, `https://${host}/__owner`], { encoding: 'utf8' });
  if (answer !== owner) throw new Error("what answers on the fake account service's port is not it");
  const command = async (request) => {
    child.stdin.write(`${JSON.stringify(request)}\n`);
    return JSON.parse(await nextLine());
  };
  return {
    child,
    host,
    ca: started.ca,
    command,
    reply: (path, status, body) => command({ op: 'reply', path, status, body: JSON.stringify(body) }),
    defaultReply: (path, status, body) => command({ op: 'default', path, status, body: JSON.stringify(body) }),
    requestsTo: async (path) => (await command({ op: 'log' })).log.filter((entry) => entry.path === path),
  };
}

function installRecorder(home) {
  const record = join(home, 'browser-addresses.txt');
  const script = join(home, 'record-address.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(script, 0o700);
  const applications = join(process.env.XDG_DATA_HOME, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    join(applications, 'corvanta-test-recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Address recorder\nExec=${script} %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(join(process.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=corvanta-test-recorder.desktop\n');
  return () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
}

// Makes the desktop for this test process (its environment is the desktop's from now on); the
// test ends it with close(), as its children keep the process alive.
// `service` is the keyring item's service attribute (the application identifier + ".oauth").
export async function accountDesktop(folder, { recorder = true } = {}) {
  const home = join(folder, 'home');
  privateHome(home);
  const children = await startKeyring(home);
  const service = await startAccountService(join(folder, 'account-service'));
  children.push(service.child);
  const addresses = recorder ? installRecorder(home) : () => [];
  const desktop = {
    service,
    addresses,
    hostArgs: ['--cloud-api', service.host, '--cloud-web', service.host, '--cloud-ca', service.ca],
    async waitForAddress(earlier = 0) {
      if (!(await waitFor(() => addresses().length > earlier))) throw new Error('the browser got no address');
      return addresses()[earlier];
    },
    // The keyring items of the account, as secret-tool lists them ('' for none).
    storedItems(keyringService) {
      try {
        return execFileSync('secret-tool', ['search', '--all', 'service', keyringService], {
          encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'],
        });
      } catch {
        return '';
      }
    },
    close() {
      for (const child of children) if (child.exitCode === null) child.kill('SIGKILL');
    },
  };
  process.on('exit', () => desktop.close());
  return desktop;
}

// What the browser does once the user signed in: the loopback callback with a code.
export async function playCallback(address, code = 'the-code') {
  const query = new URL(address).searchParams;
  const callback = `${query.get('redirect_uri')}?code=${encodeURIComponent(code)}&state=${encodeURIComponent(query.get('state'))}`;
  return (await fetch(callback)).status;
}

// The fake's answers for a sign-in and the session checks after it.
export async function answerSignIns(desktop, profile = PROFILE) {
  await desktop.service.defaultReply('/api/oauth/token', 200, TOKENS);
  await desktop.service.defaultReply('/api/v1/me', 200, profile);
}

// Signs the page in through its sign-in screen; answers once the shell shows.
export async function signIn(page, desktop) {
  const earlier = desktop.addresses().length;
  await page.getByRole('button', { name: /Sign in or create an account/ }).click();
  check((await playCallback(await desktop.waitForAddress(earlier))) === 200, 'the callback page is answered');
  await page.getByRole('tablist', { name: 'Print navigation' }).waitFor();
}

// A new page on the host with the bridge and nothing standing in for the account; signed in
// through the sign-in screen unless `signedIn` is false. With `clock`, the page's timers and Date
// follow a page clock (page_clock.mjs), still running with real time.
export async function openAccountPage(browser, host, desktop, { signedIn = true, scripts = [], clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 790 } });
  if (clock) await context.clock.install();
  await context.addInitScript(BRIDGE_SCRIPT);
  for (const script of scripts) await context.addInitScript(script);
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `the page has no script error: ${error.message}`));
  await page.goto(`${host.base}/index.html`);
  if (signedIn) {
    await answerSignIns(desktop);
    await page.getByRole('button', { name: /Sign in or create an account/ }).waitFor();
    await signIn(page, desktop);
  }
  return page;
}
