// Events requests per minute at the fake events service while the page watches 20 events on
// Monitoring: the catalog rounds and the watcher share the events throttle. Runs in the events
// world of the browser tests, with the rig's printers (nothing is printed: the sheets were there
// before the start).
//
// usage: tests/rig/test-printers run -- node bench/event_watch_rate.mjs \
//          <corvanta-test-host> <frontend folder> <screenshot folder> [minutes]
import { ipc, printerId, waitFor } from '../tests/frontend/browser_support.mjs';
import { chooseEvents, offerEvents, offerPrints, openEventsPage, runEventsTest, serviceEvent, servicePrint } from '../tests/frontend/events_support.mjs';

const SETTINGS = { media: 'na_index-4x6-ext_6x8in', 'print-color-mode': 'color', copies: '1' };
const EVENTS = Array.from({ length: 20 }, (_, at) => serviceEvent(`ev-${at + 1}`, `Event ${String(at + 1).padStart(2, '0')}`));

function kindOf(entry) {
  if (entry.path === '/api/v1/events') return entry.query.includes('limit=1&') || entry.query.endsWith('limit=1') ? 'probe' : 'event list';
  if (entry.path.endsWith('/prints')) return 'prints page';
  return entry.method === 'GET' ? 'print detail' : `${entry.method} print`;
}

await runEventsTest(import.meta.url, async ({ browser, desktop, serveSignedIn }) => {
  const minutes = Number(process.argv.at(-1)) || 1;
  const { service } = desktop;
  await offerEvents(service, EVENTS);
  for (const event of EVENTS) await offerPrints(service, event.uuid, [servicePrint(1)]);
  const host = await serveSignedIn([{ kind: 'print_settings', ok: true, options: SETTINGS }]);
  const preset = await ipc(host, 'save_preset', {
    preset: { name: 'Photo', printerId: await printerId(host, 'photo'), scalePercent: 100, offsetXMm: 0, offsetYMm: 0 },
  });
  await ipc(host, 'open_print_settings', { presetId: preset.id });
  const tab = await openEventsPage(browser, host, desktop);
  await chooseEvents(tab, EVENTS.map((event) => event.name));
  const rail = tab.getByRole('complementary', { name: 'Print settings and action' });
  await rail.getByRole('button', { name: 'Choose printer preset' }).click();
  await rail.getByRole('button', { name: 'Use preset Photo' }).click();
  await rail.getByRole('button', { name: 'Start monitoring & printing' }).click();
  const running = tab.locator('.cv-event-workspace .cv-state-pill', { hasText: 'Monitoring & printing' });
  if (!(await waitFor(async () => (await running.count()) === 1, 120000)))
    throw new Error(`watching did not start: ${await tab.locator('[role="alert"]').allTextContents()}`);
  // The start's own first round settles first.
  await tab.waitForTimeout(60000);
  await service.command({ op: 'clear' });
  await tab.waitForTimeout(minutes * 60000);
  const log = (await service.command({ op: 'log' })).log.filter((entry) => entry.path.startsWith('/api/v1/events'));
  const kinds = {};
  for (const entry of log) kinds[kindOf(entry)] = (kinds[kindOf(entry)] ?? 0) + 1;
  const catalogs = (await tab.evaluate(() => window.__calls.filter((call) => call.cmd === 'live_events_catalog').length));
  console.log(JSON.stringify({ minutes, requestsPerMinute: log.length / minutes, kinds, pageCatalogCallsSoFar: catalogs }));
  await ipc(host, 'live_events_stop');
});
