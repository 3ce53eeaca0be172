import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { fakeBackend } from './fakeBackend.js';
import { UpdateBadge, UpdatesPanel } from './UpdatesPanel.jsx';

const base = { enabled: true, automatic: true, version: '1.2.3', downloaded: 250, total: 1000, lastChecked: null, message: 'M' };

async function renderWith(status) {
  fakeBackend({ update_status: () => status });
  render(
    <>
      <UpdateBadge onOpen={() => {}} />
      <UpdatesPanel />
    </>,
  );
  await act(() => Promise.resolve());
}

function shown() {
  const check = screen.queryByRole('button', { name: 'Check for updates' });
  const bar = screen.queryByRole('progressbar');
  return {
    line: screen.queryByRole('status')?.textContent ?? null,
    bar: bar ? [bar.getAttribute('max'), bar.getAttribute('value')] : null,
    check: check ? !check.disabled : null,
    install: Boolean(screen.queryByRole('button', { name: 'Restart & update' })),
    badge: screen.queryByRole('button', { name: /^Update available/ })?.title ?? null,
  };
}

afterEach(() => {
  cleanup();
  delete window.__corvanta;
});

describe('update phases', () => {
  const downloading = 'Version 1.2.3 · Downloading and checking in the background';
  it.each([
    ['idle', {}, { line: 'M', bar: null, check: true, install: false, badge: null }],
    ['current', {}, { line: 'M', bar: null, check: true, install: false, badge: null }],
    ['checking', {}, { line: 'M', bar: null, check: false, install: false, badge: downloading }],
    ['downloading', {}, { line: 'M', bar: ['1000', '250'], check: false, install: false, badge: downloading }],
    ['downloading', { total: null }, { line: 'M', bar: ['1', null], check: false, install: false, badge: downloading }],
    ['downloading', { total: 0 }, { line: 'M', bar: ['1', null], check: false, install: false, badge: downloading }],
    ['verifying', {}, { line: 'M', bar: null, check: false, install: false, badge: downloading }],
    [
      'ready',
      {},
      { line: 'Version 1.2.3 is ready. M', bar: null, check: true, install: true, badge: 'Version 1.2.3 · Ready to install' },
    ],
    ['installing', {}, { line: 'M', bar: null, check: false, install: false, badge: null }],
    ['error', {}, { line: 'M', bar: null, check: true, install: false, badge: 'Version 1.2.3 · Open update details' }],
    ['error', { version: '' }, { line: 'M', bar: null, check: true, install: false, badge: null }],
    ['ready', { enabled: false }, { line: null, bar: null, check: null, install: false, badge: null }],
    ['downloading', { enabled: false }, { line: null, bar: null, check: null, install: false, badge: null }],
  ])('%s with %j', async (phase, change, expected) => {
    await renderWith({ ...base, phase, ...change });
    expect(shown()).toEqual(expected);
  });

  it('shows the message as text', async () => {
    await renderWith({ ...base, phase: 'current', message: '<img src=x onerror=alert(1)>' });
    expect(screen.getByRole('status').textContent).toBe('<img src=x onerror=alert(1)>');
    expect(document.querySelector('.cv-updates img')).toBeNull();
  });
});
