// The Events workspace's timers in Chromium, in the events world (events_support.mjs), on a page
// clock the test moves on (page_clock.mjs). An idle minute on another tab with five events chosen,
// Monitoring the view and watching stopped: the state poll 60 (±2) times, never two at once, a
// catalog round of five calls in turn every 20 s, and no history or thumbnail call. On Monitoring
// with one event a catalog round every 20 s; in Print history the history every 5 s.
//
// usage: node event_timers_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { IN_FLIGHT_SCRIPT, check } from './browser_support.mjs';
import { chooseEvents, offerEvents, offerPrints, openEventsPage, runEventsTest, serviceEvent, servicePrint, viewTab } from './events_support.mjs';
import { advanceClock, advanceClockUntil, answered, holdClock, pageNow } from './page_clock.mjs';

const EVENTS = ['One', 'Two', 'Three', 'Four', 'Five'].map((name, at) => serviceEvent(`ev-${at + 1}`, name));

async function callsBetween(tab, from, to) {
  return tab.evaluate(([start, end]) => window.__calls.filter((call) => call.at >= start && call.at < end), [from, to]);
}

// Catalog calls grouped into rounds, each started by the first event's call.
function catalogRounds(calls) {
  const found = [];
  for (const call of calls.filter((entry) => entry.cmd === 'live_events_catalog')) {
    if (call.args.eventId === 'ev-1' || !found.length) found.push({ at: [], events: [] });
    found.at(-1).at.push(call.at);
    found.at(-1).events.push(call.args.eventId);
  }
  return found;
}

function spacedBy(starts, periodMs, slackMs) {
  return starts.slice(1).every((start, at) => Math.abs(start - starts[at] - periodMs) <= slackMs);
}

// The start of the first catalog round after `from`: the first event's call, within a round and a
// little more of page time.
async function nextRound(tab, from) {
  const firstCall = (after) =>
    window.__calls.find((call) => call.cmd === 'live_events_catalog' && call.args.eventId === 'ev-1' && call.at > after)?.at;
  const at = await advanceClockUntil(tab, firstCall, from, 25000);
  if (at === undefined) throw new Error('no catalog round came');
  return at;
}

// The removals and tab changes before a measured spell happen a page second before it, so that
// none of the calls they set off count in it.
async function aSecondLater(tab) {
  await advanceClock(tab, 1000);
  return pageNow(tab);
}

async function idleMinute(tab) {
  // The first sheets' thumbnails and catalog round go through the events throttle, which keeps
  // real time, before the minute.
  await tab.waitForFunction(
    () =>
      window.__calls.filter((call) => call.cmd === 'live_events_catalog').length >= 5 &&
      !window.__inFlight.live_events_catalog &&
      !window.__inFlight.live_events_catalog_thumbnail,
    null,
    { timeout: 90000 },
  );
  await tab.getByRole('tab', { name: 'Manual', exact: true }).click();
  // The minute runs from a second before a round starts.
  const start = (await nextRound(tab, await aSecondLater(tab))) - 1000;
  await advanceClock(tab, start + 60000 - (await pageNow(tab)));
  const calls = await callsBetween(tab, start, start + 60000);
  const states = calls.filter((call) => call.cmd === 'live_events_state').length;
  check(Math.abs(states - 60) <= 2, `the state poll 60 (±2) times: ${states}`);
  const most = await tab.evaluate(() => window.__maxInFlight.live_events_state);
  check(most === 1, `never two state polls at once: ${most}`);
  const found = catalogRounds(calls);
  const inTurn = found.slice(0, -1).every((round) => round.events.join() === 'ev-1,ev-2,ev-3,ev-4,ev-5');
  const starts = found.map((round) => round.at[0]);
  check(found.length === 3 && inTurn, `three rounds of five in turn: ${JSON.stringify(found.map((round) => round.events))}`);
  check(spacedBy(starts, 20000, 1500), `the rounds start 20 s apart: ${starts.map((at) => Math.round(at - start))}`);
  const others = calls.filter((call) => call.cmd === 'live_events_history' || call.cmd.endsWith('thumbnail'));
  check(others.length === 0, `no history or thumbnail call: ${others.map((call) => call.cmd)}`);
}

async function oneEventOnMonitoring(tab) {
  await tab.getByRole('tab', { name: 'Events', exact: true }).click();
  const workspace = tab.locator('.cv-event-workspace');
  for (const name of ['Two', 'Three', 'Four']) await workspace.getByRole('button', { name: `Remove event ${name}` }).click();
  const start = await aSecondLater(tab);
  await workspace.getByRole('button', { name: 'Remove event Five' }).click();
  await advanceClock(tab, 42000);
  const calls = (await callsBetween(tab, start, start + 42000)).filter((call) => call.cmd === 'live_events_catalog');
  const starts = calls.map((call) => call.at);
  check(calls.length === 3 && calls.every((call) => call.args.eventId === 'ev-1'), `one event's catalog at 0, 20 and 40 s: ${starts.map((at) => Math.round(at - start))}`);
  check(spacedBy(starts, 20000, 1500), 'every 20 s');
}

async function historyEveryFiveSeconds(tab) {
  const start = await aSecondLater(tab);
  await viewTab(tab, 'Print history').click();
  await advanceClock(tab, 16000);
  const calls = await callsBetween(tab, start, start + 16000);
  const starts = calls.filter((call) => call.cmd === 'live_events_history').map((call) => call.at);
  check(starts.length === 4 && spacedBy(starts, 5000, 500), `the history every 5 s: ${starts.map((at) => Math.round(at - start))}`);
  check(calls.every((call) => call.cmd !== 'live_events_catalog'), 'no catalog in Print history');
}

await runEventsTest(import.meta.url, async ({ browser, desktop, serveSignedIn }) => {
  const { service } = desktop;
  await offerEvents(service, EVENTS);
  for (const event of EVENTS) await offerPrints(service, event.uuid, [servicePrint(1)]);
  const host = await serveSignedIn();
  const tab = await openEventsPage(browser, host, desktop, [IN_FLIGHT_SCRIPT], { clock: true });
  await chooseEvents(tab, EVENTS.map((event) => event.name));
  await holdClock(tab);
  await idleMinute(tab);
  await oneEventOnMonitoring(tab);
  await historyEveryFiveSeconds(tab);
});
