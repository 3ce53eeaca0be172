// The update road in Chromium against the real updater and the fake update service: "Check for
// updates" with the manifest answering late and the installer trickling in, the rising bar, the
// ready line, the header badge that opens Settings, and "Restart & update", which hands the
// installer to the runner with "--restart" and ends the host.
//
// usage: node update_road_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
//                                  <frontend_update_world> <record-installer.sh>
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { check, openPage, runBrowserTest, waitFor } from './browser_support.mjs';

const [testHost, frontendDir, shots, updateWorld, recordingRunner] = process.argv.slice(2);

// The world lives as long as its standard input stays open.
async function offeredUpdate() {
  const child = spawn(updateWorld, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const [line] = await Promise.race([
    new Promise((resolve) => createInterface({ input: child.stdout }).once('line', (text) => resolve([text]))),
    new Promise((resolve, reject) => child.once('exit', () => reject(new Error('the update world ended')))),
  ]);
  return { child, ...JSON.parse(line) };
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const world = await offeredUpdate();
  try {
    await updateRoad(browser, serve, temp, world);
  } finally {
    world.child.stdin.end();
  }
});

async function updateRoad(browser, serve, temp, world) {
  const record = join(temp, 'install-record.txt');
  mkdirSync(join(temp, 'tmp'));
  process.env.CORVANTA_INSTALL_RECORD = record;
  process.env.TMPDIR = join(temp, 'tmp');
  const host = await serve([], { dataDir: world.data, args: [...world.args, '--installer-runner', recordingRunner] });
  const page = await openPage(browser, host);
  await page.getByRole('button', { name: 'Settings' }).click();
  const panel = page.getByRole('region', { name: 'Application updates' });
  await panel.getByRole('button', { name: 'Check for updates' }).click();

  const line = panel.getByRole('status');
  check(await waitFor(async () => (await line.textContent()) === 'Checking for updates…'), `the check shows: ${await line.textContent()}`);
  const seen = [];
  await waitFor(async () => {
    const now = await page.evaluate(() => {
      const bar = document.querySelector('.cv-updates progress[aria-label="Update download"]');
      const text = document.querySelector('.cv-updates [role=status]')?.textContent ?? '';
      return { bar: bar ? { value: bar.value, max: bar.max } : null, text };
    });
    if (now.bar) seen.push(now.bar);
    return now.text.startsWith('Version 0.13.15 is ready.');
  }, 40000);
  const values = seen.map((s) => s.value);
  const shown = JSON.stringify([...new Set(values)]);
  check(seen.length >= 2 && seen.every((s) => s.max === world.size), `the bar's maximum is the size ${world.size}`);
  check(new Set(values).size >= 2 && values.every((v, i) => v > 0 && v < world.size && (i === 0 || v >= values[i - 1])),
    `the bar rises: ${shown}`);
  check((await line.textContent()).startsWith('Version 0.13.15 is ready. '), `ready: ${await line.textContent()}`);

  await page.getByRole('button', { name: 'Close' }).first().click();
  const badge = page.getByRole('button', { name: 'Update available: version 0.13.15' });
  await badge.waitFor();
  check((await badge.getAttribute('title')) === 'Version 0.13.15 · Ready to install', `the badge's tooltip: ${await badge.getAttribute('title')}`);
  await page.screenshot({ path: join(shots, 'update-ready.png') });
  await badge.click();
  await panel.waitFor();
  check(true, 'the badge opens Settings');

  const exited = new Promise((resolve) => host.child.once('exit', (code, signal) => resolve(signal ?? code)));
  await panel.getByRole('button', { name: 'Restart & update' }).click();
  const ended = await Promise.race([exited, new Promise((r) => setTimeout(() => r('still running'), 20000))]);
  check(ended === 0, `the host exited 0: ${ended}`);
  check(await waitFor(() => existsSync(record) && readFileSync(record, 'utf8').includes('finished')), 'the runner was started');
  const args = readFileSync(record, 'utf8').split('\n').find((l) => l.startsWith('args ')) ?? '';
  check(args.split(' ').includes('--restart') && args.includes(' --mode=passive --update --restart -- '),
    `the runner got "--restart": ${args}`);
}
