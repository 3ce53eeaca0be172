// The sign-in screen in Chromium against the real account commands: an empty keyring in a private
// session bus and a home whose desktop knows no https handler.
//
// usage: node sign_in_screen_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { chmodSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { privateHome } from './account_support.mjs';
import { BRIDGE_SCRIPT, check, runBrowserTest, tempFolder } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);

// The test host inside its own session bus with an unlocked, empty keyring.
function keyringHost() {
  const folder = tempFolder('keyring-host-');
  process.on('exit', () => rmSync(folder, { recursive: true, force: true }));
  const script = join(folder, 'keyring-host.sh');
  writeFileSync(
    script,
    '#!/bin/sh\nexec dbus-run-session -- sh -c \'printf test | gnome-keyring-daemon --daemonize --unlock ' +
      '--components=secrets >/dev/null && exec "$0" "$@"\' "$HOST" "$@"\n',
  );
  chmodSync(script, 0o755);
  return script;
}

runBrowserTest(keyringHost(), frontendDir, async ({ browser, serve, temp }) => {
  privateHome(join(temp, 'home'));
  process.env.HOST = testHost;
  const host = await serve();
  const context = await browser.newContext({ viewport: { width: 1100, height: 790 } });
  await context.addInitScript(BRIDGE_SCRIPT);
  const page = await context.newPage();
  page.on('pageerror', (error) => check(false, `the page has no script error: ${error.message}`));
  await page.goto(`${host.base}/index.html`);
  await page.getByRole('heading', { name: 'Simple printing.' }).waitFor();
  const asked = await page.evaluate(() => window.__calls.map((call) => call.cmd));
  check(JSON.stringify(asked) === '["auth_session"]', `nothing but the session check is asked: ${asked}`);
  check((await page.locator('.oauth-error, .oauth-hint').count()) === 0, 'an empty keyring shows no message');
  check((await page.getByRole('tablist', { name: 'Print navigation' }).count()) === 0, 'the shell is not shown');
  await page.screenshot({ path: join(shots, 'sign-in.png'), fullPage: true });

  await page.getByRole('button', { name: /Sign in/ }).click();
  const alert = page.getByRole('alert');
  await alert.waitFor();
  const text = await alert.textContent();
  check(text === 'Could not open your browser. Check the default browser and try again.', `no https handler: ${text}`);
  check(await page.getByRole('button', { name: /Sign in/ }).isEnabled(), 'the sign-in button is ready again');
  await context.close();
});
