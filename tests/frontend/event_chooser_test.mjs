// The event chooser and the view tabs in Chromium, in the events world (events_support.mjs): of
// 21 events 20 can be chosen, then the rest are disabled and the heading says "20/20"; the search
// finds part of a raw date, not the written one; an event without a date says "Date not set"; the
// view tabs follow Arrow Left, Arrow Right, Home and End.
//
// usage: node event_chooser_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, waitFor } from './browser_support.mjs';
import { offerEvents, openEventsPage, runEventsTest, serviceEvent, viewTab } from './events_support.mjs';

const EVENTS = Array.from({ length: 21 }, (_, index) => {
  const n = String(index + 1).padStart(2, '0');
  if (n === '01') return serviceEvent('ev-01', 'Event 01', '2026-11-23T18:00:00Z');
  if (n === '02') return serviceEvent('ev-02', 'Event 02', null);
  return serviceEvent(`ev-${n}`, `Event ${n}`, `2026-05-${n}`);
});

async function chooseTwenty(tab, shots) {
  const workspace = tab.locator('.cv-event-workspace');
  await workspace.locator('.cv-selection-trigger').click();
  const choices = workspace.getByRole('group', { name: 'Events' });
  await waitFor(async () => (await choices.getAttribute('aria-busy')) === 'false', 60000);
  const heading = workspace.locator('.cv-drawer-heading > span');
  check((await heading.textContent()) === 'Choose events · 0/20', 'the chooser starts at 0/20');
  const card = (name) => choices.getByRole('button', { name, exact: true });
  check((await card('Event 01').textContent()).includes('Nov 23, 2026'), 'a date is written month, day and year');
  check((await card('Event 02').textContent()).includes('Date not set'), 'an event without a date says "Date not set"');
  for (const event of EVENTS.slice(0, 20)) await card(event.name).click();
  check((await heading.textContent()) === 'Choose events · 20/20', `20 chosen: ${await heading.textContent()}`);
  check(await card('Event 21').isDisabled(), 'the 21st event cannot be chosen');
  check(!(await card('Event 20').isDisabled()), 'a chosen event can still be taken out');
  check((await card('Event 20').getAttribute('aria-pressed')) === 'true', 'a chosen event shows as chosen');
  await tab.screenshot({ path: join(shots, 'event-chooser-full.png') });

  const search = workspace.getByRole('searchbox', { name: 'Search events' });
  await search.fill('11-23');
  const shown = async () => choices.getByRole('button').allTextContents();
  check(await waitFor(async () => (await shown()).length === 1), `part of a raw date finds its event: ${await shown()}`);
  check((await shown())[0]?.includes('Event 01'), 'the event of that date');
  await search.fill('Nov 23');
  check(await waitFor(async () => (await choices.getByText('No matching events. Try another name.').count()) === 1), 'the written date is not searched');
  await search.fill('');
  await workspace.getByRole('button', { name: 'Done choosing events' }).click();
}

async function viewKeys(tab) {
  const monitoring = viewTab(tab, 'Monitoring');
  const history = viewTab(tab, 'Print history');
  const selectedView = () => tab.locator('.cv-event-top-tabs [aria-selected="true"]').getAttribute('data-view');
  const focusedView = () => tab.evaluate(() => document.activeElement?.getAttribute('data-view'));
  await monitoring.focus();
  const cases = [
    ['ArrowLeft', 'history'],
    ['Home', 'monitor'],
    ['End', 'history'],
    ['ArrowRight', 'monitor'],
    ['ArrowRight', 'sheets'],
  ];
  for (const [key, view] of cases) {
    await tab.keyboard.press(key);
    check(await waitFor(async () => (await selectedView()) === view), `${key} selects ${view}`);
    check((await focusedView()) === view, `${key} moves the focus to ${view}`);
  }
  check((await history.getAttribute('tabindex')) === '-1', 'only the selected view tab is in the tab order');
}

await runEventsTest(import.meta.url, async ({ browser, desktop, serveSignedIn, shots }) => {
  await offerEvents(desktop.service, EVENTS);
  const host = await serveSignedIn();
  const tab = await openEventsPage(browser, host, desktop);
  await chooseTwenty(tab, shots);
  await viewKeys(tab);
});
