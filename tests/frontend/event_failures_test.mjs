// Failures of the events service as the Events workspace shows them, in Chromium, in the events
// world (events_support.mjs): one event's prints answered 500 leave the other event's sheets and
// show "<its name>: <text>" as the catalog's error; answered 401 again after the refresh, the
// session has expired.
//
// usage: node event_failures_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, waitFor } from './browser_support.mjs';
import { chooseEvents, offerEvents, offerPrints, openEventsPage, runEventsTest, serviceEvent, servicePrint, viewTab } from './events_support.mjs';

const EXPIRED = 'Your session has expired. Sign in again.';

async function alerts(tab) {
  return tab.locator('.cv-event-workspace [role="alert"]').allTextContents();
}

await runEventsTest(import.meta.url, async ({ browser, desktop, serveSignedIn, shots }) => {
  const { service } = desktop;
  await offerEvents(service, [serviceEvent('ev-1', 'Gala'), serviceEvent('ev-2', 'Broken')]);
  await offerPrints(service, 'ev-1', [servicePrint(2), servicePrint(1)]);
  await service.defaultReply('/api/v1/events/ev-2/prints', 500, { message: 'Internal error' });
  const host = await serveSignedIn();
  const tab = await openEventsPage(browser, host, desktop);
  await chooseEvents(tab, ['Gala', 'Broken']);
  await viewTab(tab, 'Event sheets').click();

  const gallery = tab.locator('#panel-events .cv-sheet-gallery');
  const tiles = gallery.locator('.cv-sheet-tile');
  check(await waitFor(async () => (await tiles.count()) === 2, 60000), 'the other event’s two sheets show');
  const error = gallery.locator('[role="alert"]');
  check(await waitFor(async () => (await error.count()) === 1, 30000), 'the catalog shows an error');
  const text = (await error.textContent()) ?? '';
  check(/^Broken: \S/.test(text) && !text.includes('·'), `the failing event's name and text: ${text}`);
  await tab.screenshot({ path: join(shots, 'event-catalog-error.png') });

  await service.defaultReply('/api/v1/events/ev-2/prints', 401, { message: 'Unauthorized' });
  await gallery.getByRole('button', { name: 'Refresh sheets' }).click();
  check(
    await waitFor(async () => (await alerts(tab)).some((line) => line.includes(EXPIRED)), 60000),
    `a second 401 says the session expired: ${await alerts(tab)}`,
  );
});
