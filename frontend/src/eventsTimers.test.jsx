import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { advance, advanceInSteps, count, countObjectUrls, observeNearViewport, openableDialogs } from './eventsTestRig.js';
import { fakeBackend } from './fakeBackend.js';

const PROFILE = { id: 'u1', name: 'Ada', email: 'ada@example.test' };
const UPDATE = { enabled: true, automatic: true, phase: 'current', version: null, downloaded: 0, total: null, message: 'M' };
const PRESET = { id: 'p1', name: 'Strips', printerName: 'Kiosk', printerId: 'k', scalePercent: 100, settingsReady: true };
const eventIds = (n) => Array.from({ length: n }, (_, i) => `e${i + 1}`);

// A command that answers after `ms`, noting when each call ran and how many ran at once.
function timed(ms, answer) {
  const stats = { starts: [], running: 0, most: 0 };
  const handler = (args) => {
    stats.starts.push(Date.now());
    stats.running += 1;
    stats.most = Math.max(stats.most, stats.running);
    return new Promise((done) =>
      setTimeout(() => {
        stats.running -= 1;
        done(typeof answer === 'function' ? answer(args) : answer);
      }, ms),
    );
  };
  return [handler, stats];
}

async function renderPage(selected, handlers = {}) {
  vi.resetModules();
  const { AccountGate } = await import('./AccountGate.jsx');
  const { Shell } = await import('./Shell.jsx');
  const { UnitsProvider } = await import('./units.jsx');
  const [state, stateStats] = timed(300, {
    running: false,
    eventId: selected[0],
    eventIds: selected,
    presetId: 'p1',
    presetIds: ['p1'],
    simulate: false,
    items: [],
  });
  const [catalog, catalogStats] = timed(100, ({ eventId }) => [{ sheet: { id: `${eventId}-s1`, fileName: `${eventId}.png` }, markedSent: false }]);
  const calls = fakeBackend({
    auth_session: () => ({ profile: PROFILE, error: null }),
    get_app_state: () => ({ presets: [PRESET], jobs: [] }),
    get_automation_state: () => ({ config: null, running: false, stopping: false, activity: [], error: null }),
    assistant_status: () => ({ running: false }),
    assistant_jobs: () => [],
    update_status: () => UPDATE,
    live_events_list: () => selected.map((id) => ({ id, name: `Event ${id}` })),
    live_events_state: state,
    live_events_catalog: catalog,
    live_events_catalog_thumbnail: () => ({ png: [1, 2], document: { pageCount: 1 } }),
    live_events_history: () => [],
    ...handlers,
  });
  render(
    <UnitsProvider>
      <AccountGate>
        <Shell />
      </AccountGate>
    </UnitsProvider>,
  );
  await advanceInSteps(1000);
  return { calls, stateStats, catalogStats };
}

// Catalog calls in rounds: a new round starts when a call comes more than 5 s after the last.
function rounds(starts) {
  const found = [];
  for (const at of starts) {
    const last = found[found.length - 1];
    if (last && at - last[last.length - 1] < 5000) last.push(at);
    else found.push([at]);
  }
  return found;
}

let urls;
let observers;
beforeEach(() => {
  vi.useFakeTimers();
  urls = countObjectUrls();
  openableDialogs();
  observers = observeNearViewport();
});

// Shows the Events tab; its tiles come into view as a browser's observers would report them.
async function showEvents() {
  fireEvent.click(screen.getByRole('tab', { name: 'Events' }));
  act(() => observers.forEach((observer) => observer.check()));
  await advance(0);
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__corvanta;
});

describe('events polls', () => {
  it('an idle minute on another tab with five events: a state poll a second, one at a time, a catalog round every 20 s', async () => {
    const { calls, stateStats, catalogStats } = await renderPage(eventIds(5));
    const stateBefore = stateStats.starts.length;
    const catalogBefore = catalogStats.starts.length;
    const from = Date.now();
    await advanceInSteps(60000);
    const polls = stateStats.starts.length - stateBefore;
    expect(polls).toBeGreaterThanOrEqual(58);
    expect(polls).toBeLessThanOrEqual(62);
    expect(stateStats.most).toBe(1);
    const minute = rounds(catalogStats.starts.slice(catalogBefore));
    expect(minute.map((round) => round.length)).toEqual([5, 5, 5]);
    expect(minute.map((round) => round[0] - from).map((at, index, all) => (index ? at - all[index - 1] : 0))).toEqual([0, 20000, 20000]);
    expect(catalogStats.most).toBe(1);
    expect(count(calls, 'live_events_history')).toBe(0);
    expect(count(calls, 'live_events_catalog_thumbnail')).toBe(0);
    expect(count(calls, 'live_events_thumbnail')).toBe(0);
  });

  it('on Monitoring with one event a catalog round every 20 s; each tile loads its thumbnail once', async () => {
    const { calls, catalogStats } = await renderPage(eventIds(1));
    await showEvents();
    const before = catalogStats.starts.length;
    await advanceInSteps(60000);
    expect(catalogStats.starts.length - before).toBe(3);
    expect(count(calls, 'live_events_catalog_thumbnail')).toBe(1);
  });

  it('Print history asks every 5 s while shown and stops when left', async () => {
    const { calls } = await renderPage(eventIds(1));
    await showEvents();
    fireEvent.click(screen.getByRole('tab', { name: 'Print history' }));
    await advance(0);
    expect(count(calls, 'live_events_history')).toBe(1);
    await advanceInSteps(60000);
    expect(count(calls, 'live_events_history')).toBe(13);
    fireEvent.click(screen.getByRole('tab', { name: 'Monitoring' }));
    await advanceInSteps(60000);
    expect(count(calls, 'live_events_history')).toBe(13);
  });
});

describe('object URLs', () => {
  it('a tile releases its thumbnail when its status changes and when it goes', async () => {
    let status = 'queued';
    const item = () => ({ key: 'k1', eventId: 'e1', sheet: { id: 's1', fileName: 'a.png' }, status });
    await renderPage(eventIds(1), {
      live_events_state: () => ({ running: true, eventId: 'e1', eventIds: ['e1'], presetId: 'p1', presetIds: ['p1'], items: [item()] }),
      live_events_thumbnail: () => ({ png: [1], document: { pageCount: 1 } }),
      live_events_stop: () => null,
    });
    await showEvents();
    fireEvent.click(screen.getByRole('tab', { name: /^Queue/ }));
    await advance(0);
    const first = screen.getByRole('img', { name: 'Sheet preview: a.png' }).getAttribute('src');
    status = 'submitting';
    await advance(1000);
    const second = screen.getByRole('img', { name: 'Sheet preview: a.png' }).getAttribute('src');
    expect(second).not.toBe(first);
    expect(urls.released).toContain(first);
    status = 'submitted';
    await advance(1000);
    expect(screen.queryByRole('img', { name: 'Sheet preview: a.png' })).toBeNull();
    expect(urls.live().filter((url) => url === first || url === second)).toEqual([]);
  });

  it('the print dialog releases its prepared sheet when the copies change and when it closes', async () => {
    await renderPage(eventIds(1), {
      live_events_prepare_sheet: () => ({ id: 'prep1', png: [1], document: { fits: true, requiresClipping: false, pageCount: 1 } }),
    });
    await showEvents();
    fireEvent.click(screen.getByRole('button', { name: 'Preview e1.png' }));
    fireEvent.click(screen.getByRole('button', { name: 'Print this sheet…' }));
    const preview = screen.getByRole('button', { name: 'Preview print' });
    const copies = screen.getByRole('spinbutton', { name: 'Copies' });
    for (const [typed, disabled] of [['', true], ['0', true], ['100', true], ['2.5', true], ['99', false], ['2', false]]) {
      fireEvent.change(copies, { target: { value: typed } });
      expect(preview.disabled).toBe(disabled);
    }
    fireEvent.click(preview);
    await advance(0);
    const image = screen.getByRole('img', { name: 'Prepared sheet with selected printer settings' }).getAttribute('src');
    expect(screen.getByText('Scale: 100% · 1 page')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Print 2 copies' }).disabled).toBe(false);
    fireEvent.change(copies, { target: { value: '3' } });
    expect(urls.released).toContain(image);
    expect(screen.getByRole('button', { name: 'Print 3 copies' }).disabled).toBe(true);
    fireEvent.click(preview);
    await advance(0);
    const again = screen.getByRole('img', { name: 'Prepared sheet with selected printer settings' }).getAttribute('src');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(urls.released).toContain(again);
  });
});
