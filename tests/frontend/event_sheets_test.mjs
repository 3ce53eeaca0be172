// The Event sheets view in Chromium, in the events world (events_support.mjs): 30 ready sheets of
// the file host as tiles "Event sheet", a thumbnail asked only once its tile is scrolled within
// 100 px of the visible area, the preview dialog of a sheet marked sent ("Close preview" focused,
// Escape closes), an event named with markup shown as text, and every thumbnail's object URL
// released once its tile goes.
//
// usage: node event_sheets_test.mjs <corvanta-test-host> <frontend folder> <screenshot folder>
import { join } from 'node:path';
import { check, waitFor } from './browser_support.mjs';
import { callsOf, chooseEvents, offerEvents, offerPrints, openEventsPage, runEventsTest, serviceEvent, servicePrint, viewTab } from './events_support.mjs';

const MARKUP = '<img src=x onerror="window.__ran=1">';
const SHEETS = 30;
const MARKED_SENT = 'This sheet is marked sent in CORVANTA. You can deliberately print another copy.';
// The object URLs made and not yet released.
const OBJECT_URL_SCRIPT = `
  window.__liveUrls = new Set();
  const make = URL.createObjectURL.bind(URL);
  const release = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (blob) => { const url = make(blob); window.__liveUrls.add(url); return url; };
  URL.revokeObjectURL = (url) => { window.__liveUrls.delete(url); release(url); };`;

// The sheet files of the tiles within `margin` px of the gallery's visible part (the gallery
// scrolls), and of those farther.
async function tilesByDistance(tab, margin) {
  return tab.evaluate((within) => {
    const view = document.querySelector('#panel-events .cv-sheet-gallery');
    const box = view.getBoundingClientRect();
    const top = Math.max(box.top, 0) - within;
    const bottom = Math.min(box.bottom, window.innerHeight) + within;
    const near = [];
    const far = [];
    for (const tile of document.querySelectorAll('#panel-events .cv-sheet-gallery .cv-sheet-tile')) {
      const rect = tile.getBoundingClientRect();
      const name = tile.querySelector('strong').textContent;
      (rect.bottom > top && rect.top < bottom ? near : far).push(name);
    }
    return { near, far };
  }, margin);
}

async function thumbnailNames(tab) {
  return (await callsOf(tab, 'live_events_catalog_thumbnail')).map((call) => `sheet-${call.args.sheetId}.png`);
}

async function lazyThumbnails(tab) {
  const tiles = tab.locator('#panel-events .cv-sheet-gallery .cv-sheet-tile');
  check(await waitFor(async () => (await tiles.count()) === SHEETS, 90000), `${SHEETS} tiles show`);
  const tags = await tiles.locator('.status-tag').allTextContents();
  check(tags.length === SHEETS && tags.every((tag) => tag === 'Event sheet'), 'every tile says "Event sheet"');

  const first = await tilesByDistance(tab, 100);
  check(first.far.length > 0, `some tiles lie beyond 100 px: ${first.far.length}`);
  check(await waitFor(async () => (await thumbnailNames(tab)).length >= first.near.length, 90000), 'the near tiles ask for their thumbnails');
  let asked = await thumbnailNames(tab);
  check(asked.every((name) => first.near.includes(name)), `only near tiles asked: ${asked}`);
  check(first.far.every((name) => !asked.includes(name)), 'no tile beyond 100 px asked');

  // The first far tile 50 px below the visible area: within 100 px, not yet seen.
  const target = first.far[0];
  await tab.evaluate((name) => {
    const view = document.querySelector('#panel-events .cv-sheet-gallery');
    const tile = [...view.querySelectorAll('.cv-sheet-tile')].find((t) => t.querySelector('strong').textContent === name);
    const box = view.getBoundingClientRect();
    const visibleBottom = Math.min(box.bottom, window.innerHeight);
    view.scrollTop += tile.getBoundingClientRect().top - (visibleBottom + 50);
  }, target);
  check(await waitFor(async () => (await thumbnailNames(tab)).includes(target), 60000), `${target} asks once within 100 px`);
  const second = await tilesByDistance(tab, 100);
  asked = await thumbnailNames(tab);
  check(second.far.length > 0 && second.far.every((name) => !asked.includes(name)), 'the tiles still beyond 100 px ask nothing');
  check(new Set(asked).size === asked.length, 'no tile asked twice');
}

async function markedSentPreview(tab, shots) {
  const view = tab.locator('#panel-events .cv-sheet-gallery');
  await view.evaluate((element) => {
    element.scrollTop = 0;
  });
  const open = tab.getByRole('button', { name: `Preview sheet-${SHEETS}.png`, exact: true });
  await waitFor(async () => !(await open.isDisabled()), 60000);
  await open.click();
  const dialog = tab.locator('dialog.cv-sheet-dialog[open]');
  await dialog.waitFor();
  check((await tab.evaluate(() => document.activeElement?.textContent)) === 'Close preview', '"Close preview" has the focus');
  check((await dialog.getByText(MARKED_SENT, { exact: true }).count()) === 1, 'the marked-sent message shows');
  check((await dialog.getByRole('img', { name: `sheet-${SHEETS}.png` }).count()) === 1, 'the dialog shows the sheet');
  await tab.screenshot({ path: join(shots, 'event-sheet-preview.png') });
  await tab.keyboard.press('Escape');
  check(await waitFor(async () => (await tab.locator('dialog.cv-sheet-dialog').count()) === 0), 'Escape closes the preview');
}

async function urlsReleased(tab) {
  const live = () => tab.evaluate(() => window.__liveUrls.size);
  check(await waitFor(async () => (await live()) >= 4, 60000), `the loaded thumbnails are object URLs: ${await live()}`);
  await viewTab(tab, 'Queue').click();
  check(await waitFor(async () => (await live()) === 0), `every one is released when its tile goes: ${await live()}`);
}

async function markupAsText(tab) {
  const workspace = tab.locator('.cv-event-workspace');
  check((await workspace.getByText(MARKUP, { exact: true }).count()) >= 1, 'the event named with markup shows literally');
  check((await tab.evaluate(() => window.__ran)) === undefined, 'its markup runs nothing');
  check((await tab.locator('img[src="x"]').count()) === 0, 'no element is made of it');
}

await runEventsTest(import.meta.url, async ({ browser, desktop, serveSignedIn, shots }) => {
  const { service } = desktop;
  const prints = [];
  for (let id = SHEETS; id >= 1; id -= 1) prints.push(servicePrint(id, { isPrinted: id === SHEETS }));
  await offerEvents(service, [serviceEvent('ev-1', MARKUP)]);
  await offerPrints(service, 'ev-1', prints);
  const host = await serveSignedIn();
  const tab = await openEventsPage(browser, host, desktop, [OBJECT_URL_SCRIPT]);
  await chooseEvents(tab, [MARKUP]);
  await viewTab(tab, 'Event sheets').click();
  await lazyThumbnails(tab);
  await markedSentPreview(tab, shots);
  await markupAsText(tab);
  await urlsReleased(tab);
});
