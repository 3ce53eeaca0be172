// The Watch folder tab's rules against the real back end: a rotation of photo and its twin that
// marks the slot printing next, the configuration problems, the back end's refusals as they come,
// and the automatic save of quick changes.
//
// usage: node watch_folder_rules_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { check, ipc, openPage, pdfBytes, receivedJobs, runBrowserTest, savePreset, waitFor, writeFile } from './browser_support.mjs';

const [testHost, frontendDir, shots] = process.argv.slice(2);
const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', 'orientation-requested': '3', copies: '1' };
const ICC_COLOR = {
  mode: 'application',
  profileId: null,
  renderingIntent: 'perceptual',
  blackPointCompensation: false,
  driverColorManagementDisabled: false,
};

// Saves reach the back end one after another, as its lock lets them; the one after
// window.__holdNextSave is set waits 1.5 s first, like a save behind a print holding the lock.
const HELD_SAVES = `
  const plain = window.__corvanta.invoke;
  let queue = Promise.resolve();
  window.__corvanta.invoke = (cmd, args) => {
    if (cmd !== 'save_automation_config') return plain(cmd, args);
    window.__savesAsked = (window.__savesAsked ?? 0) + 1;
    const hold = window.__holdNextSave;
    window.__holdNextSave = false;
    const answer = queue.then(() => new Promise((done) => setTimeout(done, hold ? 1500 : 0))).then(() => plain(cmd, args));
    queue = answer.catch(() => {});
    return answer;
  };`;

const saves = (page) => page.evaluate(() => window.__calls.filter((c) => c.cmd === 'save_automation_config').length);
const note = (page) => page.locator('#panel-automated .automation-controls [role="status"]').textContent();
const start = (page) => page.locator('#panel-automated').getByRole('button', { name: 'Start monitoring & printing' });

async function readyPreset(host, name, queue, extra = {}) {
  const saved = await savePreset(host, name, queue);
  const stored = extra.colorManagement ? await ipc(host, 'save_preset', { preset: { ...saved, ...extra } }) : saved;
  await ipc(host, 'open_print_settings', { presetId: stored.id });
  return stored;
}

async function noteBecomes(page, text, what) {
  check(await waitFor(async () => (await note(page)) === text, 5000), `${what}: "${text}" (${await note(page)})`);
}

async function openTab(browser, host) {
  const page = await openPage(browser, host);
  await page.getByRole('tab', { name: 'Watch folder' }).click();
  return page;
}

runBrowserTest(testHost, frontendDir, async ({ browser, serve, temp }) => {
  const folder = (name) => {
    const path = join(temp, 'folders', name);
    mkdirSync(path, { recursive: true });
    return path;
  };
  const incoming = folder('incoming');
  const sent = folder('sent');
  const shm = join('/dev/shm', `corvanta-watch-${process.pid}`);
  mkdirSync(join(shm, 'in'), { recursive: true });
  mkdirSync(join(shm, 'out'), { recursive: true });
  // The data folders of the hosts served in turn below.
  const dataDir = join(temp, 'data-1');

  try {
    // No preset at all.
    const empty = await serve([]);
    const bare = await openTab(browser, empty);
    await noteBecomes(bare, 'Choose a saved printer preset.', 'with no preset');
    check(await start(bare).isDisabled(), 'Start is disabled without a preset');
    await bare.close();

    const host = await serve([
      ...Array(5).fill({ kind: 'print_settings', ok: true, options: SETTINGS }),
      { kind: 'pick_folder', path: incoming },
      { kind: 'pick_folder', path: sent },
      { kind: 'pick_folder', path: incoming },
      { kind: 'pick_folder', path: join(dataDir, 'sent-here') },
      { kind: 'pick_folder', path: join(shm, 'in') },
      { kind: 'pick_folder', path: join(shm, 'out') },
    ]);
    mkdirSync(join(dataDir, 'sent-here'), { recursive: true });
    // The preset saved last is the selected one, which the draft starts with.
    await readyPreset(host, 'Twin ICC', 'twin', { colorManagement: ICC_COLOR });
    await readyPreset(host, 'Photo two', 'photo');
    const twin = await readyPreset(host, 'Twin one', 'twin');
    const photo = await readyPreset(host, 'Photo one', 'photo');
    let page = await openTab(browser, host);
    const panel = page.locator('#panel-automated');
    await noteBecomes(page, 'Choose a watch folder.', 'with a preset only');

    // The rotation: the picker offers neither the other photo preset nor an unready one.
    await panel.getByRole('button', { name: '+ Add printer' }).click();
    check(await panel.getByRole('button', { name: 'Add preset Photo two' }).isDisabled(), 'a second preset of photo is not offered');
    await panel.getByRole('button', { name: 'Add preset Twin ICC' }).click();
    await noteBecomes(page, 'Choose an ICC profile in the preset’s color settings.', 'a rotation with an ICC preset');
    await panel.getByRole('button', { name: 'Remove Twin ICC from rotation' }).click();
    await panel.getByRole('button', { name: '+ Add printer' }).click();
    await panel.getByRole('button', { name: 'Add preset Twin one' }).click();
    await noteBecomes(page, 'Choose a watch folder.', 'photo and twin');
    await panel.getByRole('button', { name: 'Choose watch folder' }).click();
    await noteBecomes(page, 'Choose a sent files folder.', 'with only a watch folder');
    await panel.getByRole('button', { name: 'Choose sent files folder' }).click();
    await noteBecomes(page, 'Only new files will print, unless you include existing files.', 'a complete rotation');

    await start(page).click();
    const nextSlot = () => panel.locator('.cv-setup-slot .cv-step.is-next').textContent();
    await panel.getByRole('button', { name: 'Stop monitoring' }).waitFor();
    const state = await ipc(host, 'get_automation_state');
    check((await nextSlot()) === String(state.nextPrinter + 1), `the slot printing next is marked (${await nextSlot()}, ${state.nextPrinter})`);
    const before = state.nextPrinter;
    writeFile(incoming, 'rotation.pdf', pdfBytes(1, 288, 432));
    const printed = () => receivedJobs('photo', temp).length + receivedJobs('twin', temp).length;
    check(await waitFor(() => printed() === 1, 40000), 'the file printed once in the rotation');
    const moved = await waitFor(async () => (await ipc(host, 'get_automation_state')).nextPrinter !== before, 20000);
    const after = (await ipc(host, 'get_automation_state')).nextPrinter;
    const follows = await waitFor(async () => (await nextSlot()) === String(after + 1), 5000);
    check(moved && follows, `the mark follows nextPrinter (${before} → ${after})`);
    await page.screenshot({ path: join(shots, 'watch-folder-rotation.png') });
    await panel.getByRole('button', { name: 'Stop monitoring' }).click();
    await panel.getByRole('button', { name: 'Start monitoring & printing' }).waitFor();

    // Quick changes: ticked and cleared within 350 ms sends nothing; three quick changes one save.
    // The clicks are made inside the page, so that a loaded machine cannot spread them past 350 ms.
    const clickBox = (times) =>
      page.evaluate((n) => {
        const box = [...document.querySelectorAll('#panel-automated input[type="checkbox"]')].find((input) =>
          input.closest('label').textContent.includes('Include existing unprinted files'),
        );
        for (let i = 0; i < n; i += 1) box.click();
      }, times);
    let counted = await saves(page);
    await clickBox(2);
    await page.waitForTimeout(800);
    check((await saves(page)) === counted, 'ticked and cleared within 350 ms sends nothing');
    await clickBox(3);
    check((await note(page)) === 'Saving settings…', 'three quick changes: "Saving settings…"');
    await noteBecomes(page, 'Only new files will print, unless you include existing files.', 'three quick changes, saved');
    const sentSaves = await page.evaluate(() => window.__calls.filter((c) => c.cmd === 'save_automation_config').map((c) => c.args.config));
    check(sentSaves.length === counted + 1 && sentSaves.at(-1).includeExisting === true, 'three quick changes send one save');

    // A change undone while its save waits for the back end: the undone draft is stored again.
    const held = await openPage(browser, host, undefined, [HELD_SAVES]);
    await held.getByRole('tab', { name: 'Watch folder' }).click();
    const heldBox = held.locator('#panel-automated').getByRole('checkbox', { name: /Include existing unprinted files/ });
    check(await waitFor(() => heldBox.isChecked(), 5000), 'the saved draft includes existing files');
    await held.evaluate(() => {
      window.__holdNextSave = true;
    });
    await heldBox.click();
    check(await waitFor(() => held.evaluate(() => window.__savesAsked === 1), 5000), 'the change’s save is on its way');
    await heldBox.click();
    await noteBecomes(held, 'Saving settings…', 'the undone change');
    check(
      await waitFor(async () => (await note(held)) === 'Only new files will print, unless you include existing files.', 5000),
      'the undo is saved',
    );
    const stored = (await ipc(host, 'get_automation_state')).config;
    check(stored.includeExisting === true, `the back end keeps the undone draft (includeExisting ${stored.includeExisting})`);
    await held.close();

    // Refusals and problems as they come.
    await panel.getByRole('button', { name: 'Choose sent files folder' }).click();
    await noteBecomes(page, 'Use different folders for incoming and sent files.', 'the same folder twice');
    const saveError = panel.locator('.automation-controls .inline-error');
    await panel.getByRole('button', { name: 'Choose sent files folder' }).click();
    check(
      await waitFor(async () => (await saveError.count()) === 1 && (await saveError.textContent()) === 'Choose folders separate from the app\'s data folder.', 5000),
      `a sent folder in the data folder is refused (${(await saveError.count()) ? await saveError.textContent() : ''})`,
    );
    await panel.getByRole('button', { name: 'Choose watch folder' }).click();
    counted = await saves(page);
    await panel.getByRole('button', { name: 'Choose sent files folder' }).click();
    check(await waitFor(async () => (await saves(page)) === counted + 1 && (await saveError.count()) === 1, 5000), 'folders on /dev/shm: a save error');
    const shmRefusal = (await saveError.count()) ? await saveError.textContent() : '';
    check(shmRefusal !== '' && !(await start(page).isDisabled()), `Start stays enabled beside the refusal: ${shmRefusal}`);
    await start(page).click();
    const notice = page.locator('main > .notice.error');
    check(await waitFor(async () => (await notice.count()) === 1, 5000), 'the start is refused in a notice');
    check((await notice.count()) === 1 && (await notice.locator('span').textContent()) === shmRefusal, 'the notice carries the back end’s text');

    // Two presets of one printer: the saved rotation's twin preset moves to photo.
    await ipc(host, 'save_preset', { preset: { ...twin, printerId: photo.printerId } });
    await ipc(host, 'open_print_settings', { presetId: twin.id });
    await page.close();
    page = await openTab(browser, host);
    await noteBecomes(page, 'Each printer can appear only once.', 'two presets of one printer');
    check(await start(page).isDisabled(), 'Start is disabled for two presets of one printer');
    await page.close();
  } finally {
    rmSync(shm, { recursive: true, force: true });
  }

  // "automation.lock" held by another process when the app starts.
  const lockedData = join(temp, 'data-2');
  mkdirSync(lockedData, { recursive: true });
  const holder = spawn('flock', ['--exclusive', join(lockedData, 'automation.lock'), 'sleep', '120'], { stdio: 'ignore' });
  try {
    await waitFor(() => {
      try {
        execFileSync('flock', ['--nonblock', join(lockedData, 'automation.lock'), 'true']);
        return false;
      } catch {
        return true;
      }
    }, 5000);
    const locked = await serve([
      { kind: 'print_settings', ok: true, options: SETTINGS },
      { kind: 'pick_folder', path: incoming },
      { kind: 'pick_folder', path: sent },
    ]);
    await readyPreset(locked, 'Photo lock', 'photo');
    const state = await ipc(locked, 'get_automation_state');
    const refusal = 'Automated printing is already running in another app instance.';
    check(state.error === refusal, `the state carries the held lock as its error: ${state.error}`);
    const page = await openTab(browser, locked);
    const panel = page.locator('#panel-automated');
    const errors = panel.locator('.automation-controls .inline-error');
    check(await waitFor(async () => (await errors.allTextContents()).includes(refusal), 5000), 'the state’s error shows in the control column');
    await panel.getByRole('button', { name: 'Choose watch folder' }).click();
    await noteBecomes(page, 'Choose a sent files folder.', 'the held lock: a watch folder');
    await panel.getByRole('button', { name: 'Choose sent files folder' }).click();
    check(
      await waitFor(async () => (await errors.allTextContents()).filter((text) => text === refusal).length === 2, 5000),
      `the held lock refuses the save too: ${await errors.allTextContents()}`,
    );
    await start(page).click();
    const notice = page.locator('main > .notice.error');
    check(await waitFor(async () => (await notice.count()) === 1, 5000), 'the held lock refuses the start');
    const text = (await notice.count()) ? await notice.locator('span').textContent() : '';
    check(text === refusal, `the refusal as it comes: ${text}`);
  } finally {
    holder.kill();
  }
});
