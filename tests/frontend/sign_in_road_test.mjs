// The sign-in road in Chromium against the real account commands, the fake account service, a
// private keyring and a recorder as the desktop's browser: signing in, the account menu and its
// keys, a reload, "Refresh account", "Cancel sign-in" and "Log out" with a good and a failing
// revoke.
//
// usage: node sign_in_road_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { PROFILE, accountDesktop, answerSignIns, openAccountPage, playCallback, signIn } from './account_support.mjs';
import { check, runBrowserTest, tempFolder, waitFor } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const KEYRING_SERVICE = `${process.env.CORVANTA_APP_IDENTIFIER}.oauth`;
const MARKUP = '<img src=x onerror="window.__ran=1">';
// The session check answers late, so the first screen can be seen.
const SLOW_SESSION_SCRIPT = `
  const answered = window.__corvanta.invoke;
  window.__corvanta.invoke = (cmd, args) => cmd === 'auth_session' && !args?.recheck
    ? new Promise((later) => setTimeout(later, 600)).then(() => answered(cmd, args))
    : answered(cmd, args);`;

const desktop = await accountDesktop(tempFolder('sign-in-road-'));
const called = (page) => page.evaluate(() => window.__calls.map((call) => call.cmd));
const focused = (page) => page.evaluate(() => document.activeElement?.textContent ?? '');

async function signInByHand(page) {
  const button = page.getByRole('button', { name: /Sign in or create an account/ });
  await page.getByRole('status').filter({ hasText: 'Checking your account…' }).waitFor();
  check(true, 'the first screen is "Checking your account…"');
  await button.waitFor();
  check(JSON.stringify(await called(page)) === '["auth_session"]', `nothing but the session check: ${await called(page)}`);
  check((await page.locator('.oauth-error, .oauth-hint').count()) === 0, 'an empty keyring shows no message');

  await button.click();
  const waiting = page.getByRole('button', { name: /Continue in your browser…/ });
  await waiting.waitFor();
  check(await waiting.isDisabled(), '"Continue in your browser…" is disabled');
  check((await page.getByRole('button', { name: 'Cancel sign-in' }).count()) === 1, '"Cancel sign-in" shows');
  const address = await desktop.waitForAddress(0);
  check(address.startsWith(`https://${desktop.service.host}/oauth/authorize?`), `the browser got the address: ${address}`);

  const again = page.getByRole('link', { name: 'Open sign-in page again' });
  await again.waitFor();
  check((await again.getAttribute('href')) === address, 'the link shows the pending address');
  await again.click();
  await again.click({ button: 'middle' });
  check(await waitFor(() => desktop.addresses().length === 2), 'one more hand-over for the click, none for the middle button');
  await page.waitForTimeout(300);
  check(desktop.addresses().length === 2 && desktop.addresses()[1] === address, 'the same address was handed over again');
  check(page.url().endsWith('/index.html') && page.context().pages().length === 1, 'the page stays where it is');

  check((await playCallback(address)) === 200, 'the callback page is answered');
  await page.getByRole('tablist', { name: 'Print navigation' }).waitFor();
  check(true, 'the shell shows once the callback came');
}

async function checkMenu(page) {
  const button = page.getByRole('button', { name: 'CORVANTA account' });
  const menu = page.getByRole('menu', { name: 'Your account' });
  await button.focus();
  await page.keyboard.press('ArrowDown');
  await menu.waitFor();
  const identity = await menu.locator('.account-identity').textContent();
  check(identity === `${PROFILE.name}${PROFILE.email}`, `the menu names the account: ${identity}`);
  const moves = [];
  moves.push(await focused(page));
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home']) {
    await page.keyboard.press(key);
    moves.push(await focused(page));
  }
  check(JSON.stringify(moves) === JSON.stringify(['Refresh account', 'Log out', 'Refresh account', 'Log out', 'Log out', 'Refresh account']),
    `the keys move along the items: ${JSON.stringify(moves)}`);
  await page.keyboard.press('Escape');
  check((await menu.count()) === 0 && (await focused(page)) === '', 'Escape closes the menu and gives the focus back');
  check(await button.evaluate((element) => element === document.activeElement), 'the focus is on the account button');
  await button.click();
  await menu.waitFor();
  await page.mouse.click(600, 500);
  check(await waitFor(async () => (await menu.count()) === 0), 'a press outside closes the menu');
}

async function refreshAccount(page) {
  await desktop.service.defaultReply('/api/v1/me', 200, { ...PROFILE, name: '', email: MARKUP });
  const before = (await desktop.service.requestsTo('/api/v1/me')).length;
  await page.getByRole('button', { name: 'CORVANTA account' }).click();
  await page.getByRole('menuitem', { name: 'Refresh account' }).click();
  const identity = page.locator('.account-identity');
  check(await waitFor(async () => (await identity.locator('strong').textContent()) === 'CORVANTA account'),
    'an empty name shows "CORVANTA account"');
  check((await desktop.service.requestsTo('/api/v1/me')).length > before, '"Refresh account" read the profile again');
  check((await identity.locator('span').textContent()) === MARKUP && (await page.evaluate(() => window.__ran)) === undefined,
    'markup in the profile shows as text and runs nothing');
  await page.screenshot({ path: join(shots, 'account-menu.png') });
}

async function logOut(page, revokeStatus) {
  await desktop.service.reply('/api/oauth/revoke', revokeStatus, {});
  const before = (await desktop.service.requestsTo('/api/oauth/revoke')).length;
  if ((await page.getByRole('menu', { name: 'Your account' }).count()) === 0)
    await page.getByRole('button', { name: 'CORVANTA account' }).click();
  await page.getByRole('menuitem', { name: 'Log out' }).click();
  await page.getByRole('button', { name: /Sign in or create an account/ }).waitFor();
  check((await page.getByRole('tablist', { name: 'Print navigation' }).count()) === 0, 'Log out shows the sign-in screen');
  check(desktop.storedItems(KEYRING_SERVICE) === '', 'the keyring item is gone');
  const revokes = await desktop.service.requestsTo('/api/oauth/revoke');
  check(revokes.length === before + 1 && revokes.at(-1).form.some(([key, value]) => key === 'token' && value === 'rt-1'),
    'the refresh token was revoked');
}

runBrowserTest(testHost, frontendDir, async (test) => {
  try {
    await signInRoad(test);
  } finally {
    desktop.close();
  }
});

async function signInRoad({ browser, serve }) {
  const host = await serve([], { args: desktop.hostArgs });
  await answerSignIns(desktop);
  const page = await openAccountPage(browser, host, desktop, { signedIn: false, scripts: [SLOW_SESSION_SCRIPT] });
  await signInByHand(page);
  check(desktop.storedItems(KEYRING_SERVICE) !== '', 'the keyring holds the account');
  await checkMenu(page);

  const addresses = desktop.addresses().length;
  await page.reload();
  await page.getByRole('tablist', { name: 'Print navigation' }).waitFor();
  check(desktop.addresses().length === addresses, 'a reload shows the shell without signing in');
  await refreshAccount(page);

  await logOut(page, 200);
  check((await page.locator('.oauth-error, .oauth-hint').count()) === 0, 'a confirmed revoke leaves no note');

  await page.getByRole('button', { name: /Sign in or create an account/ }).click();
  await page.getByRole('button', { name: 'Cancel sign-in' }).click();
  await page.getByRole('button', { name: /Sign in or create an account/ }).waitFor();
  check(await page.getByRole('button', { name: /Sign in or create an account/ }).isEnabled(), 'after "Cancel sign-in" the button is ready');
  check((await page.locator('.oauth-error, .oauth-hint').count()) === 0, '"Cancel sign-in" shows nothing');

  await signIn(page, desktop);
  await logOut(page, 500);
  const note = await page.getByRole('alert').textContent();
  check(note === 'Signed out on this device. Server revocation could not be confirmed.', `a failing revoke's note is an alert: ${note}`);
  await page.screenshot({ path: join(shots, 'signed-out.png') });
}
