// The shell's look and manners in Chromium: the layout's width rules, real key presses on the tab
// list, what an idle page asks of the back end on each tab, and the page's timings and sizes.
//
// usage: node layout_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { BRIDGE_SCRIPT, check, openPage, runBrowserTest, SHELL_TIMERS } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const IDLE_MS = 10000;

async function widths(page) {
  return page.evaluate(() => ({
    sidebar: Math.round(document.querySelector('.app-sidebar').getBoundingClientRect().width),
    controls: Math.round(document.querySelector('.manual-controls').getBoundingClientRect().width),
    columns: getComputedStyle(document.querySelector('.manual-layout')).gridTemplateColumns.split(' ').length,
    scrolls: getComputedStyle(document.querySelector('.manual-layout')).overflowY,
  }));
}

async function layoutRules(browser, host) {
  const page = await openPage(browser, host, { width: 1001, height: 790 });
  const cases = [
    [1001, { sidebar: 208, controls: 310, columns: 2 }],
    [1000, { sidebar: 190, controls: 280, columns: 2 }],
    [820, { sidebar: 190, columns: 1, scrolls: 'auto' }],
  ];
  for (const [width, expected] of cases) {
    await page.setViewportSize({ width, height: 790 });
    const found = await widths(page);
    const matches = Object.entries(expected).every(([key, value]) => found[key] === value);
    check(matches, `at ${width} px: ${JSON.stringify(found)}`);
    await page.screenshot({ path: join(shots, `shell-${width}.png`) });
  }
  // In one column the whole layout scrolls: the print button is reached, not cut off.
  await page.locator('.print-button').scrollIntoViewIfNeeded();
  const reached = await page.evaluate(() => {
    const button = document.querySelector('.print-button').getBoundingClientRect();
    const column = document.querySelector('.manual-controls').getBoundingClientRect();
    return button.bottom <= window.innerHeight && button.bottom <= column.bottom;
  });
  check(reached, 'at 820 px the print button scrolls into view inside its column');
  await page.screenshot({ path: join(shots, 'shell-820-scrolled.png') });
  await page.setViewportSize({ width: 540, height: 790 });
  await page.screenshot({ path: join(shots, 'shell-540.png') });
  await page.context().close();
}

async function tabKeys(browser, host) {
  const page = await openPage(browser, host);
  const selected = () => page.evaluate(() => [document.querySelector('[role=tab][aria-selected=true]').id, document.activeElement.id]);
  await page.getByRole('tab', { name: 'Manual' }).focus();
  const presses = [
    ['End', 'tab-settings'],
    ['ArrowRight', 'tab-manual'],
    ['ArrowUp', 'tab-settings'],
    ['Home', 'tab-manual'],
    ['ArrowDown', 'tab-automated'],
    ['ArrowLeft', 'tab-manual'],
  ];
  for (const [key, tab] of presses) {
    await page.keyboard.press(key);
    const [shown, focused] = await selected();
    check(shown === tab && focused === tab, `${key} on the tab list selects and focuses ${tab}`);
  }
  await page.keyboard.press('Tab');
  const [, after] = await selected();
  check(after !== 'tab-automated' && !after.startsWith('tab-'), 'Tab leaves the tab list: only the current tab is in the order');
  await page.context().close();
}

async function settingsDialog(browser, host) {
  const page = await openPage(browser, host);
  const opener = page.getByRole('button', { name: 'Settings', exact: true });
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  const focusedOpener = () => page.evaluate(() => document.activeElement?.textContent === 'Settings');
  await opener.click();
  await dialog.waitFor();
  check((await dialog.locator('.settings-version').textContent()) === 'CORVANTA Print · Version 0.13.14 · Windows 11 · x64', 'the Settings dialog gives the version line');
  await page.screenshot({ path: join(shots, 'settings-dialog.png') });
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  check(await focusedOpener(), 'Escape closes the Settings dialog and the focus returns to its button');
  await opener.click();
  await dialog.waitFor();
  await page.mouse.click(5, 400);
  await dialog.waitFor({ state: 'detached' });
  check(await focusedOpener(), 'a click on the backdrop closes it and the focus returns');
  await page.context().close();
}

async function idlePolls(browser, host) {
  const page = await openPage(browser, host);
  await page.waitForTimeout(500); // the panels' own mount calls
  for (const name of ['Manual', 'Watch folder', 'Events', 'Assistant', 'History', 'Printer presets']) {
    await page.getByRole('tab', { name, exact: true }).click();
    const before = await page.evaluate(() => window.__calls.length);
    await page.waitForTimeout(IDLE_MS);
    const asked = await page.evaluate((from) => window.__calls.slice(from).map((c) => c.cmd), before);
    const calls = asked.filter((cmd) => !SHELL_TIMERS.has(cmd));
    // Only the idle hot folder's poll, every four seconds: at most three calls in ten seconds.
    const polls = calls.filter((cmd) => cmd === 'get_automation_state').length;
    check(polls === calls.length && polls >= 1 && polls <= 3,
      `ten idle seconds on ${name} ask only the idle hot-folder poll: ${JSON.stringify(calls)}`);
  }
  await page.context().close();
}

async function timings(browser, host) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 790 } });
  const { BRIDGE_SCRIPT, SIGNED_IN_SCRIPT } = await import('./browser_support.mjs');
  await context.addInitScript(BRIDGE_SCRIPT);
  await context.addInitScript(SIGNED_IN_SCRIPT);
  const page = await context.newPage();
  await page.goto(`${host.base}/index.html`);
  await page.waitForFunction(() => document.querySelector('main.workspace')?.getAttribute('aria-busy') === 'false');
  const measured = await page.evaluate(() => ({
    firstContentfulPaint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null,
    shellReady: performance.now(),
  }));
  await context.close();
  return measured;
}

function assetSizes(dist) {
  const rows = [];
  for (const name of readdirSync(join(dist, 'assets'))) {
    if (!/\.(js|css)$/.test(name)) continue;
    const bytes = readFileSync(join(dist, 'assets', name));
    rows.push({ name, raw: statSync(join(dist, 'assets', name)).size, gzip: gzipSync(bytes, { level: 9 }).length, brotli: brotliCompressSync(bytes).length });
  }
  return rows;
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve }) => {
  const host = await serve();
  await layoutRules(browser, host);
  await tabKeys(browser, host);
  await settingsDialog(browser, host);
  const measured = await timings(browser, host);
  const sizes = assetSizes(join(testHost, '..', 'frontend-dist'));
  const script = sizes.filter((row) => row.name.endsWith('.js')).reduce((sum, row) => sum + row.raw, 0);
  check(script < 323496, `the whole script is below 323,496 bytes: ${script}`);
  writeFileSync(join(shots, 'frontend-figures.json'), JSON.stringify({ chromium: measured, assets: sizes }, null, 2) + '\n');
  console.log(JSON.stringify({ chromium: measured, assets: sizes }));
  await idlePolls(browser, host);
});
