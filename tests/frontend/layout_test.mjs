// The shell's look and manners in Chromium: the layout's width rules, the sign-in screen, the account
// menu and the Assistant tab as drawn, real key presses on the tab list, what an idle page asks of
// the back end on each tab, and the page's timings and sizes.
//
// usage: node layout_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { BRIDGE_SCRIPT, check, IN_FLIGHT_SCRIPT, openPage, runBrowserTest, SHELL_TIMERS } from './browser_support.mjs';
import { advanceClock, answered } from './page_clock.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const IDLE_MS = 10000;
const ACCENT = 'rgb(78, 53, 138)';

// Holds the page's first session check until the test calls window.__answerSession().
const HELD_SESSION_SCRIPT = `
  const plainInvoke = window.__corvanta.invoke;
  const released = new Promise((release) => { window.__answerSession = release; });
  window.__corvanta.invoke = (cmd, args) =>
    cmd === 'auth_session' ? released.then(() => plainInvoke(cmd, args)) : plainInvoke(cmd, args);`;

// Two received sheets in the Assistant's list.
const JOBS_SCRIPT = `
  const beforeJobs = window.__corvanta.invoke;
  window.__corvanta.invoke = (cmd, args) => cmd === 'assistant_jobs'
    ? Promise.resolve([
        { id: 'j2', createdAt: Date.UTC(2026, 0, 2, 10, 5), presetId: 'p1', presetName: 'Photo strips', status: 'submitted', message: 'Sent to the printer.' },
        { id: 'j1', createdAt: Date.UTC(2026, 0, 2, 10, 1), presetId: 'p2', presetName: '', status: 'failed', message: 'The printer is offline.' },
      ])
    : beforeJobs(cmd, args);`;

async function signedOutPage(browser, host, { viewport = { width: 1280, height: 800 }, reducedMotion = 'no-preference', hold = false } = {}) {
  const context = await browser.newContext({ viewport, reducedMotion });
  await context.addInitScript(BRIDGE_SCRIPT);
  if (hold) await context.addInitScript(HELD_SESSION_SCRIPT);
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `the page has no script error: ${error.message}`));
  await page.goto(`${host.base}/index.html`);
  return page;
}

// Whether every image of the page has been decoded, so a screenshot shows them.
async function imagesLoaded(page) {
  await page.waitForFunction(() => [...document.images].every((image) => image.complete && image.naturalWidth > 0));
}

async function signInLook(page) {
  return page.evaluate(() => {
    const style = (selector, pseudo) => getComputedStyle(document.querySelector(selector), pseudo);
    const box = (selector) => document.querySelector(selector).getBoundingClientRect();
    const card = style('.oauth-card');
    return {
      card: { width: box('.oauth-card').width, left: box('.oauth-card').left, right: innerWidth - box('.oauth-card').right,
        padding: card.padding, layoutWidth: box('.oauth-layout').width },
      page: { padding: style('.oauth-welcome').padding },
      primary: { background: style('.oauth-primary').backgroundColor, height: box('.oauth-primary').height,
        width: box('.oauth-primary').width, radius: style('.oauth-primary').borderRadius, color: style('.oauth-primary').color },
      glint: { content: style('.oauth-primary', '::after').content, animation: style('.oauth-primary', '::after').animationName },
      transition: style('.oauth-primary').transitionDuration,
      footer: { position: style('.oauth-footer').position, background: style('.oauth-footer').backgroundColor,
        color: style('.oauth-footer').color, bottom: innerHeight - box('.oauth-footer').bottom, width: box('.oauth-footer').width },
      art: { display: style('.print-welcome-art').display, position: style('.print-welcome-art').position,
        left: box('.print-welcome-art').left, pointer: style('.print-welcome-art').pointerEvents },
    };
  });
}

async function checkingScreen(browser, host) {
  const page = await signedOutPage(browser, host, { hold: true });
  await page.getByText('Checking your account…').waitFor();
  await imagesLoaded(page);
  const card = await page.evaluate(() => {
    const box = document.querySelector('.oauth-welcome > .oauth-card').getBoundingClientRect();
    const logo = document.querySelector('.oauth-card > img').getBoundingClientRect();
    return { width: box.width, logo: logo.width, middle: box.top + box.height / 2 };
  });
  check(card.width <= 490 && Math.abs(card.logo - card.width * 0.6) < 1 && Math.abs(card.middle - 400) < 2,
    `the checking screen shows its card centred in height with the logo at 60% of its width: ${JSON.stringify(card)}`);
  await page.screenshot({ path: join(shots, 'checking-account.png') });
  await page.evaluate(() => window.__answerSession());
  await page.locator('button.oauth-primary').waitFor();
  await page.context().close();
}

async function signInScreen(browser, host) {
  const page = await signedOutPage(browser, host);
  await page.locator('button.oauth-primary').waitFor();
  await imagesLoaded(page);
  const wide = await signInLook(page);
  check(wide.card.width <= 490 && wide.card.padding === '30px 0px' && Math.abs(wide.card.left - wide.card.layoutWidth * 0.06) < 1,
    `at 1280 px the sign-in card is at most 490 px wide, padded 30px 0, 6% from the left: ${JSON.stringify(wide.card)}`);
  check(wide.primary.background === ACCENT && wide.primary.height >= 54 && Math.abs(wide.primary.width - wide.card.width) < 1 &&
    wide.primary.radius === '16px' && wide.primary.color === 'rgb(255, 255, 255)',
    `the sign-in button is the card's width, at least 54 px tall, white on the accent: ${JSON.stringify(wide.primary)}`);
  check(wide.glint.animation === 'oauth-glint' && wide.transition !== '0s', `the sign-in button has its glint and its transitions: ${JSON.stringify(wide.glint)}`);
  check(wide.footer.position === 'fixed' && wide.footer.background === 'rgb(24, 136, 127)' && wide.footer.color === 'rgb(255, 255, 255)' &&
    wide.footer.bottom === 0 && wide.footer.width === 1280, `the footer band is fixed along the bottom in teal: ${JSON.stringify(wide.footer)}`);
  check(wide.art.display !== 'none' && wide.art.position === 'fixed' && Math.abs(wide.art.left - 1280 * 0.47) < 1 && wide.art.pointer === 'none',
    `the printers picture is fixed on the right and ignores the pointer: ${JSON.stringify(wide.art)}`);
  await page.screenshot({ path: join(shots, 'sign-in-1280.png') });

  const lift = await page.evaluate(() => document.querySelector('.oauth-primary').getBoundingClientRect().top);
  await page.locator('button.oauth-primary').hover();
  await page.waitForTimeout(400);
  const lifted = await page.evaluate(() => ({
    top: document.querySelector('.oauth-primary').getBoundingClientRect().top,
    background: getComputedStyle(document.querySelector('.oauth-primary')).backgroundColor,
  }));
  check(Math.abs(lift - lifted.top - 1) < 0.01 && lifted.background === 'rgb(61, 40, 114)', `hovering lifts the sign-in button by 1 px and darkens it: ${JSON.stringify(lifted)}`);

  for (const width of [760, 600]) {
    await page.setViewportSize({ width, height: 800 });
    const narrow = await signInLook(page);
    check(narrow.art.display === 'none' && narrow.page.padding === '24px 24px 60px' &&
      Math.abs(narrow.card.left - narrow.card.right) < 1 && narrow.card.width === Math.min(490, width - 48),
      `at ${width} px the card is centred at full width and the picture hidden: ${JSON.stringify({ ...narrow.card, ...narrow.page, art: narrow.art.display })}`);
    await page.screenshot({ path: join(shots, `sign-in-${width}.png`) });
  }
  await page.setViewportSize({ width: 761, height: 800 });
  check((await signInLook(page)).art.display !== 'none', 'at 761 px the printers picture is shown again');
  await page.context().close();

  const still = await signedOutPage(browser, host, { reducedMotion: 'reduce' });
  await still.locator('button.oauth-primary').waitFor();
  const calm = await signInLook(still);
  await still.locator('button.oauth-primary').hover();
  const top = await still.evaluate(() => getComputedStyle(document.querySelector('.oauth-primary')).transform);
  check(calm.glint.content === 'none' && calm.glint.animation === 'none' && calm.transition === '0s' && top === 'none',
    `with reduced motion the sign-in button has no glint, no transition and no lift: ${JSON.stringify({ ...calm.glint, transition: calm.transition, top })}`);
  await still.context().close();
}

async function accountMenu(browser, host) {
  const page = await openPage(browser, host, { width: 1280, height: 800 });
  const measure = () => page.evaluate(() => ({
    header: document.querySelector('.app-header').getBoundingClientRect().height,
    workspace: document.querySelector('main.workspace').getBoundingClientRect().top,
  }));
  const closed = await measure();
  await page.getByRole('button', { name: 'CORVANTA account' }).click();
  await page.getByRole('menu', { name: 'Your account' }).waitFor();
  const open = await measure();
  const menu = await page.evaluate(() => {
    const button = document.querySelector('.account-button').getBoundingClientRect();
    const dropdown = document.querySelector('.account-dropdown');
    const box = dropdown.getBoundingClientRect();
    return { position: getComputedStyle(dropdown).position, gap: box.top - button.bottom, right: button.right - box.right,
      inside: box.left >= 0 && box.right <= innerWidth };
  });
  check(open.header === closed.header && open.workspace === closed.workspace,
    `opening the account menu leaves the header's height and the page where they were: ${JSON.stringify({ closed, open })}`);
  check(menu.position === 'absolute' && menu.gap > 0 && menu.gap <= 12 && Math.abs(menu.right) < 1 && menu.inside,
    `the account menu floats just below its button, aligned to its right edge: ${JSON.stringify(menu)}`);
  await page.screenshot({ path: join(shots, 'account-menu.png') });
  await page.context().close();
}

async function assistantTab(browser, host) {
  const page = await openPage(browser, host, { width: 1280, height: 800 }, [JOBS_SCRIPT]);
  await page.getByRole('tab', { name: 'Assistant', exact: true }).click();
  await page.locator('table.assistant-jobs td').first().waitFor();
  const look = await page.evaluate(() => {
    const cards = [...document.querySelectorAll('.assistant-panel .artwork-card')];
    const boxes = cards.map((card) => card.getBoundingClientRect());
    const cell = getComputedStyle(document.querySelector('.assistant-jobs td'));
    const head = getComputedStyle(document.querySelector('.assistant-jobs th'));
    return {
      padding: cards.map((card) => getComputedStyle(card).padding),
      apart: boxes.length === 2 ? boxes[1].top - boxes[0].bottom : null,
      port: document.querySelector('#assistant-port').getBoundingClientRect().width,
      table: { width: document.querySelector('.assistant-jobs').getBoundingClientRect().width, inner: cards[1].clientWidth - 48,
        size: getComputedStyle(document.querySelector('.assistant-jobs')).fontSize },
      cell: { padding: cell.padding, align: cell.textAlign, border: `${cell.borderBottomWidth} ${cell.borderBottomStyle} ${cell.borderBottomColor}` },
      head: { padding: head.padding, align: head.textAlign },
    };
  });
  check(look.padding.length === 2 && look.padding.every((padding) => padding === '24px') && look.apart === 20,
    `on the Assistant tab both cards have 24 px padding and are 20 px apart: ${JSON.stringify(look)}`);
  check(look.port <= 700, `the Port field is at most 700 px wide: ${look.port}`);
  check(Math.abs(look.table.width - look.table.inner) < 1 && look.table.size === '13px' &&
    look.cell.padding === '10px 8px' && look.cell.align === 'left' && look.cell.border === '1px solid rgb(225, 229, 234)' &&
    look.head.padding === '10px 8px' && look.head.align === 'left',
    `the jobs table fills its card, its cells padded 10px 8px, left-aligned, with their bottom border: ${JSON.stringify({ ...look.table, ...look.cell })}`);
  await page.screenshot({ path: join(shots, 'assistant-tab.png') });
  await page.locator('table.assistant-jobs').scrollIntoViewIfNeeded();
  await page.screenshot({ path: join(shots, 'assistant-jobs.png') });
  await page.context().close();
}

// These two primary buttons keep the case they are written in, as the print button does.
async function writtenButtons(browser, host) {
  const page = await openPage(browser, host);
  for (const [tab, name] of [['Watch folder', 'Start monitoring & printing'], ['Printer presets', 'Create a new preset']]) {
    await page.getByRole('tab', { name: tab, exact: true }).click();
    const button = page.getByRole('button', { name, exact: true });
    const text = await button.evaluate((element) => {
      const style = getComputedStyle(element);
      return { transform: style.textTransform, spacing: style.letterSpacing };
    });
    check(text.transform === 'none' && text.spacing === 'normal', `"${name}" is drawn as written: ${JSON.stringify(text)}`);
  }
  await page.context().close();
}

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

// Ten seconds of page time on each tab, once the calls the click set off are answered.
async function idlePolls(browser, host) {
  const page = await openPage(browser, host, undefined, [IN_FLIGHT_SCRIPT], { clock: true });
  for (const name of ['Manual', 'Watch folder', 'Events', 'Assistant', 'History', 'Printer presets']) {
    await page.getByRole('tab', { name, exact: true }).click();
    await answered(page);
    const before = await page.evaluate(() => window.__calls.length);
    await advanceClock(page, IDLE_MS);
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
  await checkingScreen(browser, host);
  await signInScreen(browser, host);
  await accountMenu(browser, host);
  await assistantTab(browser, host);
  await writtenButtons(browser, host);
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
