// Page time for the tests of the page's timers: the context's clock (installed before the page
// loads) is held, and the test moves it on. The back end keeps real time, so the clock moves in
// short steps and, after each, stands until every call the page made has been answered: page time
// never runs ahead of the answers. Pages carry IN_FLIGHT_SCRIPT, which says when they have been.

// Shorter than the page's shortest interval, so that no poll comes round twice in one step.
const STEP_MS = 250;

// Until no call of the page is under way, in real time. A chain of calls may take the back end a
// while (the events throttle spaces its requests by a second), so the deadline is for the next
// answer, not for the last.
export async function answered(page) {
  for (;;) {
    const before = await page.evaluate(() => window.__answerCount());
    try {
      await page.waitForFunction(() => window.__answered(), null, { polling: 10 });
      return;
    } catch (error) {
      const after = await page.evaluate(() => window.__answerCount());
      if (error.name !== 'TimeoutError' || after === before) throw error;
    }
  }
}

export async function pageNow(page) {
  return page.evaluate(() => performance.now());
}

// Stops the page's clock, which has run with real time since it was installed, a second ahead of
// the time read; if the call took longer than that, the clock has stopped all the same, and the
// second attempt stops it a second ahead of where it stands.
export async function holdClock(page) {
  for (let attempt = 1; ; attempt += 1) {
    const ahead = (await page.evaluate(() => Date.now())) + 1000;
    try {
      await page.clock.pauseAt(ahead);
      return;
    } catch (error) {
      if (attempt === 2 || !/fast-forward to the past/.test(error.message)) throw error;
    }
  }
}

async function step(page, ms) {
  await page.clock.runFor(ms);
  await answered(page);
}

// Moves the held clock on by `ms`.
export async function advanceClock(page, ms) {
  await answered(page);
  for (let left = ms; left > 0; left -= STEP_MS) await step(page, Math.min(STEP_MS, left));
}

// Moves the held clock on, by at most `limitMs`, until `probe(arg)` gives a value in the page;
// answers that value, or undefined if none came.
export async function advanceClockUntil(page, probe, arg, limitMs) {
  await answered(page);
  for (let moved = 0; moved < limitMs; moved += STEP_MS) {
    const found = await page.evaluate(probe, arg);
    if (found !== undefined) return found;
    await step(page, STEP_MS);
  }
  return page.evaluate(probe, arg);
}
