import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { advance, countObjectUrls } from './eventsTestRig.js';
import { fakeBackend } from './fakeBackend.js';
import { SheetTile } from './SheetTile.jsx';

// An observer that reports only when the test says the tile came near the viewport.
function manualObserver() {
  const made = [];
  window.IntersectionObserver = class {
    constructor(callback, options) {
      Object.assign(this, { callback, options, connected: true });
      made.push(this);
    }
    observe() {}
    disconnect() {
      this.connected = false;
    }
    report(isIntersecting) {
      if (this.connected) this.callback([{ isIntersecting }]);
    }
  };
  return made;
}

const THUMBNAIL = { png: [1], document: { pageCount: 2 } };
const sheet = { id: 's1', fileName: 'a.png', copies: 1 };

beforeEach(() => {
  vi.useFakeTimers();
  countObjectUrls();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__corvanta;
});

describe('sheet tile thumbnails', () => {
  it.each([
    ['catalog', { key: 'catalog-e1-s1', eventId: 'e1', sheet, status: 'catalog' }, true, ['live_events_catalog_thumbnail', { eventId: 'e1', sheetId: 's1', source: 'corvanta' }]],
    ['history', { key: 'a7', sourceKey: 'run-k1', eventId: 'e1', sheet, status: 'submitted' }, false, ['live_events_thumbnail', { itemKey: 'run-k1', source: 'corvanta', simulate: false }]],
    ['queue', { key: 'run-k2', eventId: 'e1', sheet, status: 'queued' }, false, ['live_events_thumbnail', { itemKey: 'run-k2', source: 'corvanta', simulate: false }]],
  ])('a %s tile asks nothing until it comes within 100 px, then once', async (_, item, catalog, [cmd, args]) => {
    const observers = manualObserver();
    const calls = fakeBackend({ live_events_catalog_thumbnail: () => THUMBNAIL, live_events_thumbnail: () => THUMBNAIL });
    render(<SheetTile item={item} catalog={catalog} source="corvanta" simulate={false} onPreview={() => {}} />);
    await advance(0);
    expect(observers[0].options.rootMargin).toBe('100px');
    expect(observers[0].options.root).toBeNull();
    act(() => observers[0].report(false));
    await advance(0);
    expect(calls).toEqual([]);
    expect(screen.getByRole('button', { name: 'Preview a.png' }).disabled).toBe(true);
    act(() => observers[0].report(true));
    await advance(0);
    act(() => observers[0].report(true));
    await advance(0);
    expect(calls).toEqual([{ cmd, args }]);
    expect(screen.getByRole('img', { name: 'Sheet preview: a.png' })).toBeTruthy();
  });

  it('the 100 px are measured against the view that scrolls the tile', async () => {
    const observers = manualObserver();
    fakeBackend({ live_events_catalog_thumbnail: () => THUMBNAIL });
    const item = { key: 'catalog-e1-s1', eventId: 'e1', sheet, status: 'catalog' };
    const { container } = render(
      <div style={{ overflowY: 'auto' }}>
        <div>
          <SheetTile item={item} catalog source="corvanta" simulate={false} onPreview={() => {}} />
        </div>
      </div>,
    );
    await advance(0);
    expect(observers[0].options).toEqual({ root: container.firstChild, rootMargin: '100px' });
  });

  it('a failed thumbnail marks only the tile, which still opens its preview', async () => {
    const observers = manualObserver();
    fakeBackend({ live_events_thumbnail: () => Promise.reject('Sheet previews are unavailable.') });
    const onPreview = vi.fn();
    const item = { key: 'k', eventId: 'e1', eventName: 'Gala', sheet: { id: 's', fileName: 'b.png' }, status: 'uncertain', message: 'Check' };
    render(<SheetTile item={item} catalog={false} source="corvanta" simulate onPreview={onPreview} />);
    await advance(0);
    act(() => observers[0].report(true));
    await advance(0);
    expect(screen.getByText('Preview unavailable')).toBeTruthy();
    screen.getByRole('button', { name: 'Preview b.png' }).click();
    expect(onPreview).toHaveBeenCalledWith({
      title: 'b.png',
      detail: 'Gala · Needs review · 1 copy',
      image: null,
      message: 'Check',
      pageCount: undefined,
      sheet: item.sheet,
      eventId: 'e1',
    });
  });
});
