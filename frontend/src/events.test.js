import { describe, expect, it } from 'vitest';
import {
  adoptedConfiguration,
  attemptStatusLabel,
  catalogIntervalMs,
  eventDateText,
  eventMatches,
  eventsErrorText,
  historyItems,
  MARKED_SENT_MESSAGE,
  needReviewCount,
  previewDetail,
  queueItems,
  sheetItems,
  sizeCheckKey,
  STRIP_MESSAGE,
  stripItems,
  toggledSelection,
} from './events.js';

describe('event date', () => {
  it.each([
    ['2025-06-01', 'Jun 1, 2025'],
    ['2025-06-01T23:30:00-05:00', 'Jun 2, 2025'],
    ['2024-12-31T23:59:59Z', 'Dec 31, 2024'],
    ['2025-13-45', 'Date not set'],
    ['soon', 'Date not set'],
    ['', 'Date not set'],
    [undefined, 'Date not set'],
    [null, 'Date not set'],
  ])('%j reads %j', (date, text) => {
    expect(eventDateText(date)).toBe(text);
  });
});

describe('event search', () => {
  const wedding = { id: 'e1', name: 'Garden Wedding', date: '2025-06-01' };
  const undated = { id: 'e2', name: 'Gala' };
  it.each([
    [wedding, 'garden', true],
    [wedding, 'WEDDING', true],
    [wedding, '2025-06', true],
    [wedding, 'wedding 2025', true],
    [wedding, 'Jun 1', false],
    [undated, 'gala', true],
    [undated, 'undefined', false],
    [undated, '', true],
  ])('%j with %j matches: %s', (event, search, matches) => {
    expect(eventMatches(event, search)).toBe(matches);
  });
});

describe('catalog interval', () => {
  it.each([
    [1, 20000],
    [8, 20000],
    [12, 30000],
    [20, 50000],
  ])('%i events: every %i ms', (count, ms) => {
    expect(catalogIntervalMs(count)).toBe(ms);
  });
});

describe('attempt status labels', () => {
  it.each([
    ['queued', 'Queued'],
    ['submitted', 'Sent to printer'],
    ['simulated', 'Download checked'],
    ['submitting', 'Sending'],
    ['skipped', 'Excluded'],
    ['failed', 'Needs review'],
    ['uncertain', 'Needs review'],
    ['archived', 'archived'],
    ['toString', 'toString'],
  ])('%s shows %j', (status, label) => {
    expect(attemptStatusLabel(status)).toBe(label);
  });
});

describe('error text', () => {
  it.each([
    ['Sign in to CORVANTA to view event activity.', 'Sign in to CORVANTA to view event activity.'],
    [new Error('Invalid event list.'), 'Invalid event list.'],
    [undefined, 'Could not connect.'],
    [{}, 'Could not connect.'],
    [new Error(''), 'Could not connect.'],
  ])('%j shows %j', (error, text) => {
    expect(eventsErrorText(error)).toBe(text);
  });
});

describe('selecting events', () => {
  it('adds at the end, removes wherever it is, and offers no twenty-first', () => {
    expect(toggledSelection(['a', 'b'], 'c')).toEqual(['a', 'b', 'c']);
    expect(toggledSelection(['a', 'b', 'c'], 'b')).toEqual(['a', 'c']);
    const twenty = Array.from({ length: 20 }, (_, i) => `e${i}`);
    expect(toggledSelection(twenty, 'e21')).toBe(twenty);
    expect(toggledSelection(twenty, 'e3')).toHaveLength(19);
  });
});

const EVENTS = [
  { id: 'e1', name: 'Wedding' },
  { id: 'e2', name: 'Gala' },
];
const sheet = (id, copies) => ({ id, fileName: `${id}.png`, ...(copies === undefined ? {} : { copies }) });

describe('view items', () => {
  const view = {
    items: [
      { key: 'k1', eventId: 'e1', sheet: sheet('s1'), status: 'queued' },
      { key: 'k2', eventId: 'e2', sheet: sheet('s2'), status: 'submitting' },
      { key: 'k3', eventId: 'e1', sheet: sheet('s3'), status: 'submitted' },
      { key: 'k4', eventId: 'e3', sheet: sheet('s4'), status: 'queued' },
      { key: 'k5', eventId: 'e2', sheet: sheet('s5'), status: 'failed' },
    ],
  };

  it.each([
    ['all', ['k1', 'k2']],
    ['e1', ['k1']],
    ['e2', ['k2']],
  ])('the queue under filter %s holds the waiting sheets of selected events', (filter, keys) => {
    expect(queueItems(view, EVENTS, ['e1', 'e2'], filter).map((item) => item.key)).toEqual(keys);
  });

  it('the queue is empty (0) when nothing waits', () => {
    expect(queueItems({ items: [] }, EVENTS, ['e1'], 'all')).toEqual([]);
    expect(queueItems({}, EVENTS, ['e1'], 'all')).toEqual([]);
  });

  it('history attempts become items keyed by their id, with the attempt copies', () => {
    const history = [
      { id: 'a2', sourceKey: 'k1', eventId: 'e1', sheet: sheet('s1', 1), copies: 3, status: 'failed', presetName: 'P' },
      { id: 'a1', sourceKey: 'k9', eventId: 'e9', sheet: sheet('s9', 1), copies: 1, status: 'submitted' },
      { id: 'a0', sourceKey: 'k1', eventId: 'e1', sheet: sheet('s1', 1), copies: 2, status: 'uncertain' },
    ];
    const items = historyItems(history, EVENTS, ['e1'], 'all');
    expect(items.map((item) => [item.key, item.sourceKey, item.sheet.copies, item.eventName])).toEqual([
      ['a2', 'k1', 3, 'Wedding'],
      ['a0', 'k1', 2, 'Wedding'],
    ]);
    expect(needReviewCount(items)).toBe(2);
  });

  it('event sheets follow the filter; the strip takes the first four unfiltered with the plain message', () => {
    const catalog = [
      { eventId: 'e1', sheet: sheet('s1'), markedSent: true },
      { eventId: 'e2', sheet: sheet('s2'), markedSent: false },
      { eventId: 'e2', sheet: sheet('s3'), markedSent: true },
      { eventId: 'e1', sheet: sheet('s4'), markedSent: false },
      { eventId: 'e1', sheet: sheet('s5'), markedSent: false },
    ];
    const sheets = sheetItems(catalog, EVENTS, ['e1', 'e2'], 'e2');
    expect(sheets.map((item) => [item.key, item.status, item.message])).toEqual([
      ['catalog-e2-s2', 'catalog', STRIP_MESSAGE],
      ['catalog-e2-s3', 'catalog', MARKED_SENT_MESSAGE],
    ]);
    const strip = stripItems(catalog, EVENTS);
    expect(strip.map((item) => item.key)).toEqual(['catalog-e1-s1', 'catalog-e2-s2', 'catalog-e2-s3', 'catalog-e1-s4']);
    expect(strip.every((item) => item.message === STRIP_MESSAGE)).toBe(true);
  });

  it('an event the list does not hold is named by its id', () => {
    expect(queueItems(view, EVENTS, ['e3'], 'all').map((item) => item.eventName)).toEqual(['e3']);
  });
});

describe('tile preview detail', () => {
  it.each([
    [{ eventName: 'Gala', sheet: sheet('s') }, true, 'Gala · Event sheet · 1 copy'],
    [{ sheet: sheet('s', 0), status: 'queued' }, false, 'Queued · 1 copy'],
    [
      { eventName: 'Gala', sheet: sheet('s', 2), status: 'submitted', presetName: 'Strips', printerName: 'Kiosk' },
      false,
      'Gala · Sent to printer · 2 copies · Strips · Kiosk',
    ],
  ])('%j reads %j', (item, catalog, detail) => {
    expect(previewDetail(item, catalog)).toBe(detail);
  });
});

describe('size check drop key', () => {
  const preset = { id: 'p1', name: 'Strips', scalePercent: 100, settingsReady: true };
  const base = sizeCheckKey('corvanta', ['e1', 'e2'], [preset]);
  it.each([
    ['the same inputs', sizeCheckKey('corvanta', ['e1', 'e2'], [{ ...preset }]), false],
    ['another order of events', sizeCheckKey('corvanta', ['e2', 'e1'], [preset]), true],
    ['one event fewer', sizeCheckKey('corvanta', ['e1'], [preset]), true],
    ['a preset setting changed', sizeCheckKey('corvanta', ['e1', 'e2'], [{ ...preset, scalePercent: 98 }]), true],
    ['another preset added', sizeCheckKey('corvanta', ['e1', 'e2'], [preset, { id: 'p2' }]), true],
    ['another source', sizeCheckKey('emulator', ['e1', 'e2'], [preset]), true],
  ])('%s drops it: %s', (_, key, drops) => {
    expect(key !== base).toBe(drops);
  });
});

describe('taking over the watcher view', () => {
  const stored = { running: false, eventId: 'e2', eventIds: ['e2', 'e1'], presetId: 'p1', presetIds: ['p1', 'p2'], simulate: true };
  it('a stopped view naming an event is taken over once per source', () => {
    expect(adoptedConfiguration(stored, 'corvanta', new Set())).toEqual({
      selected: ['e2', 'e1'],
      primary: 'p1',
      extras: ['p2'],
      downloadOnly: true,
    });
    expect(adoptedConfiguration(stored, 'corvanta', new Set(['corvanta']))).toBeNull();
    expect(adoptedConfiguration({ running: false }, 'corvanta', new Set())).toBeNull();
  });

  it('a running view is always taken over; a single event id stands for the list', () => {
    const running = { running: true, eventId: 'e1', eventIds: [], presetId: null, presetIds: [], simulate: false };
    expect(adoptedConfiguration(running, 'corvanta', new Set(['corvanta']))).toEqual({
      selected: ['e1'],
      primary: null,
      extras: [],
      downloadOnly: false,
    });
  });
});
