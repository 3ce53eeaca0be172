import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventsWorkspace } from './EventsWorkspace.jsx';
import { advance, count, countObjectUrls, deferred, observeNearViewport, openableDialogs } from './eventsTestRig.js';
import { fakeBackend } from './fakeBackend.js';
import { UnitsProvider } from './units.jsx';

const EVENTS = [
  { id: 'e1', name: 'Wedding', date: '2025-06-01' },
  { id: 'e2', name: 'Gala', date: '2025-07-04' },
];
const preset = (id, name, extra = {}) => ({
  id,
  name,
  printerName: `Printer ${id}`,
  printerId: `printer-${id}`,
  scalePercent: 100,
  settingsReady: true,
  summary: { paperName: '4 × 6 in', paperWidthMm: 101.6, paperHeightMm: 152.4 },
  ...extra,
});
const PRESETS = [preset('p1', 'Strips'), preset('p2', 'Cards')];
const STORED = { running: false, eventId: 'e1', eventIds: ['e1', 'e2'], presetId: 'p1', presetIds: ['p1', 'p2'], simulate: false, items: [] };
const fits = { fits: true, requiresClipping: false, pageCount: 1, pages: [{ scaledWidthMm: 101.6, scaledHeightMm: 152.4 }] };

function previewAnswer({ eventId, presetId }, document = fits) {
  return { id: `pv-${eventId}-${presetId}`, fileName: `${eventId}.png`, png: [137, 80], document };
}

function renderWorkspace(props = {}) {
  const view = (presets) => (
    <UnitsProvider>
      <EventsWorkspace presets={presets} onState={props.onState ?? (() => {})} onManage={() => {}} />
    </UnitsProvider>
  );
  const result = render(view(props.presets ?? PRESETS));
  return { ...result, setPresets: (presets) => result.rerender(view(presets)) };
}

const button = (name) => screen.getByRole('button', { name });

let urls;
beforeEach(() => {
  vi.useFakeTimers();
  urls = countObjectUrls();
  openableDialogs();
  observeNearViewport();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__corvanta;
});

describe('starting and stopping', () => {
  it('stays busy after the start answers until a poll asked afterwards has answered', async () => {
    let running = false;
    let slowPoll = null;
    const calls = fakeBackend({
      live_events_list: () => EVENTS,
      live_events_state: () => slowPoll?.promise ?? { ...STORED, running },
      live_events_start: () => {
        running = true;
        return null;
      },
      live_events_stop: () => null,
      live_events_catalog: () => [],
    });
    renderWorkspace();
    await advance(0);
    const main = button('Start monitoring & printing');
    expect(main.disabled).toBe(false);

    // A poll already under way when the start answers was asked before it: it does not end the wait.
    await advance(900);
    slowPoll = deferred();
    await advance(100);
    fireEvent.click(main);
    await advance(0);
    expect(count(calls, 'live_events_start')).toBe(1);
    expect(button('Please wait…').disabled).toBe(true);
    slowPoll.resolve({ ...STORED, running: false });
    slowPoll = null;
    await advance(0);
    expect(button('Please wait…').disabled).toBe(true);
    fireEvent.click(button('Please wait…'));

    await advance(1000);
    expect(button('Stop monitoring').disabled).toBe(false);
    expect(count(calls, 'live_events_start')).toBe(1);
    expect(screen.getByText('Monitoring & printing')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();

    running = false;
    fireEvent.click(button('Stop monitoring'));
    await advance(0);
    expect(count(calls, 'live_events_stop')).toBe(1);
    expect(button('Please wait…').disabled).toBe(true);
    await advance(1000);
    expect(button('Start monitoring & printing').disabled).toBe(false);
    expect(screen.getByText('Stopped')).toBeTruthy();
  });

  it('a failed start shows its text at once and leaves the button enabled', async () => {
    fakeBackend({
      live_events_list: () => EVENTS,
      live_events_state: () => STORED,
      live_events_start: () => Promise.reject('Choose different physical printers, not two queues for the same printer.'),
      live_events_catalog: () => [],
    });
    renderWorkspace();
    await advance(0);
    fireEvent.click(button('Start monitoring & printing'));
    await advance(0);
    expect(screen.getByRole('alert').textContent).toBe('Choose different physical printers, not two queues for the same printer.');
    expect(button('Start monitoring & printing').disabled).toBe(false);
  });
});

describe('size check', () => {
  function checkBackend(previews = (args) => previewAnswer(args)) {
    return fakeBackend({
      live_events_list: () => EVENTS,
      live_events_state: () => STORED,
      live_events_catalog: () => [],
      live_events_preview: previews,
      live_events_start: () => null,
    });
  }

  it('previews every event on every printer in turn and drops the check when a rotation preset changes', async () => {
    const calls = checkBackend();
    const { setPresets } = renderWorkspace();
    await advance(0);
    fireEvent.click(button('Check sheet & print size'));
    await advance(0);
    expect(calls.filter((call) => call.cmd === 'live_events_preview').map((call) => call.args)).toEqual([
      { source: 'corvanta', eventId: 'e1', presetId: 'p1' },
      { source: 'corvanta', eventId: 'e1', presetId: 'p2' },
      { source: 'corvanta', eventId: 'e2', presetId: 'p1' },
      { source: 'corvanta', eventId: 'e2', presetId: 'p2' },
    ]);
    expect(screen.getAllByRole('img', { name: /^Print layout for / })).toHaveLength(4);
    expect(screen.getByText('The sheet fits the printer’s printable area.')).toBeTruthy();
    expect(urls.live()).toHaveLength(4);

    setPresets([PRESETS[0], { ...PRESETS[1], scalePercent: 97 }]);
    await advance(0);
    expect(screen.queryByText('Check print size')).toBeNull();
    expect(urls.live()).toHaveLength(0);
  });

  it.each([
    ['an event removed', () => fireEvent.click(screen.getByRole('button', { name: 'Remove event Gala' }))],
    ['"Close size check"', () => fireEvent.click(button('Close size check'))],
  ])('%s drops the check with its approval and images', async (_, change) => {
    const clipped = { ...fits, requiresClipping: true };
    checkBackend((args) => previewAnswer(args, clipped));
    renderWorkspace();
    await advance(0);
    fireEvent.click(button('Check sheet & print size'));
    await advance(0);
    fireEvent.click(screen.getByRole('checkbox', { name: /allow margin clipping/ }));
    change();
    await advance(0);
    expect(screen.queryByRole('checkbox', { name: /allow margin clipping/ })).toBeNull();
    expect(urls.live()).toHaveLength(0);
  });

  it('an abandoned check releases what it made and makes nothing of late answers', async () => {
    const second = deferred();
    let asked = 0;
    checkBackend((args) => {
      asked += 1;
      return asked === 2 ? second.promise : previewAnswer(args);
    });
    renderWorkspace();
    await advance(0);
    fireEvent.click(button('Check sheet & print size'));
    await advance(0);
    expect(urls.made).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Remove event Gala' }));
    second.resolve(previewAnswer({ eventId: 'e1', presetId: 'p2' }));
    await advance(0);
    expect(urls.made).toHaveLength(1);
    expect(urls.live()).toHaveLength(0);
    expect(screen.queryByText('Check print size')).toBeNull();
    expect(button('Check sheet & print size').disabled).toBe(false);
  });

  it('download only sends no clipping approval; without a check no previews are named', async () => {
    const calls = checkBackend((args) => previewAnswer(args, { ...fits, requiresClipping: true }));
    renderWorkspace();
    await advance(0);
    fireEvent.click(button('Start monitoring & printing'));
    await advance(1000);
    const plain = calls.find((call) => call.cmd === 'live_events_start').args;
    expect([plain.previewIds, plain.previewId, plain.allowMarginClipping]).toEqual([[], null, false]);

    fireEvent.click(button('Check sheet & print size'));
    await advance(0);
    fireEvent.click(screen.getByRole('checkbox', { name: /allow margin clipping/ }));
    fireEvent.click(button('More options +'));
    fireEvent.click(screen.getByRole('checkbox', { name: /Download only/ }));
    fireEvent.click(button('Start download check'));
    await advance(1000);
    const checked = calls.filter((call) => call.cmd === 'live_events_start')[1].args;
    expect(checked).toMatchObject({
      previewIds: ['pv-e1-p1', 'pv-e1-p2', 'pv-e2-p1', 'pv-e2-p2'],
      previewId: 'pv-e1-p1',
      simulate: true,
      allowMarginClipping: false,
    });
  });
});

describe('views', () => {
  it('the Queue count follows the event filter', async () => {
    const items = [
      { key: 'k1', eventId: 'e1', sheet: { id: 's1', fileName: 'a.png' }, status: 'queued' },
      { key: 'k2', eventId: 'e2', sheet: { id: 's2', fileName: 'b.png' }, status: 'submitting' },
      { key: 'k3', eventId: 'e2', sheet: { id: 's3', fileName: 'c.png' }, status: 'submitted' },
    ];
    fakeBackend({
      live_events_list: () => EVENTS,
      live_events_state: () => ({ ...STORED, items }),
      live_events_catalog: () => [],
      live_events_thumbnail: () => ({ png: [1], document: { pageCount: 1 } }),
    });
    renderWorkspace();
    await advance(0);
    const queueTab = screen.getByRole('tab', { name: /^Queue/ });
    expect(queueTab.textContent).toBe('Queue2');
    fireEvent.click(queueTab);
    fireEvent.click(within(screen.getByRole('group', { name: 'Filter by event' })).getByRole('button', { name: 'Gala' }));
    expect(queueTab.textContent).toBe('Queue1');
    expect(screen.getAllByRole('button', { name: /^Preview / }).map((tile) => tile.getAttribute('aria-label'))).toEqual([
      'Preview b.png',
    ]);
  });

  it('event names and file names are text, never markup', async () => {
    const hostile = '<img src=x onerror="window.__hit=1">';
    fakeBackend({
      live_events_list: () => [{ id: 'e1', name: hostile, date: hostile }],
      live_events_state: () => ({ ...STORED, eventIds: ['e1'], presetIds: ['p1'] }),
      live_events_catalog: () => [{ sheet: { id: 's1', fileName: hostile, copies: 1 }, markedSent: false }],
      live_events_catalog_thumbnail: () => Promise.reject('Previews are unavailable.'),
    });
    const { container } = renderWorkspace();
    await advance(0);
    expect(screen.getByRole('button', { name: new RegExp(`^${hostile.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`) })).toBeTruthy();
    expect(screen.getByRole('button', { name: `Preview ${hostile}` })).toBeTruthy();
    expect(container.querySelector('img[src="x"]')).toBeNull();
    expect(window.__hit).toBeUndefined();
  });
});
