import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBackend } from './fakeBackend.js';

const PRESETS = [{ id: 'p1', name: 'Strips', printerName: 'Kiosk', settingsReady: true }];
const RUNNING = {
  running: true,
  port: 6501,
  lan: false,
  allowedPresetIds: ['p1'],
  acceptMarginClipping: false,
  pairing: { url: 'https://127.0.0.1:6501' },
};
const advance = (ms) => act(() => vi.advanceTimersByTimeAsync(ms));
const count = (calls, cmd) => calls.filter((call) => call.cmd === cmd).length;

function deferred() {
  let resolve;
  const promise = new Promise((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

// A fresh module per test: the automatic start is tried once per page load.
async function loadPanel() {
  vi.resetModules();
  return (await import('./AssistantPanel.jsx')).AssistantPanel;
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__corvanta;
});

describe('Assistant port field', () => {
  it.each([
    ['1023', true],
    ['65536', true],
    ['6501.5', true],
    ['', true],
    ['6502', false],
  ])('typed %j leaves Start disabled: %s', async (typed, disabled) => {
    fakeBackend({ assistant_status: () => ({ running: false }), assistant_jobs: () => [] });
    const AssistantPanel = await loadPanel();
    render(<AssistantPanel presets={PRESETS} />);
    await advance(0);
    fireEvent.click(screen.getByLabelText('Strips · Kiosk'));
    fireEvent.change(screen.getByLabelText('Port'), { target: { value: typed } });
    expect(screen.getByRole('button', { name: 'Start Assistant' }).disabled).toBe(disabled);
  });
});

describe('Assistant polling', () => {
  it('starts once per page load, not again when the panel is mounted anew', async () => {
    localStorage.setItem(
      'corvanta.assistant.v1',
      JSON.stringify({ enabled: true, autoStart: true, port: 7001, allowLan: false, presetIds: ['p1'] }),
    );
    const calls = fakeBackend({
      assistant_status: () => ({ running: false }),
      assistant_start: () => ({ running: false }),
      assistant_jobs: () => [],
    });
    const AssistantPanel = await loadPanel();
    const first = render(<AssistantPanel presets={PRESETS} />);
    await advance(0);
    first.unmount();
    render(<AssistantPanel presets={PRESETS} />);
    await advance(6000);
    expect(calls.filter((call) => call.cmd === 'assistant_start').map((call) => call.args)).toEqual([
      { port: 7001, allowLan: false, presetIds: ['p1'], acceptMarginClipping: undefined },
    ]);
  });

  it('skips a tick while the previous poll still runs', async () => {
    const slow = deferred();
    const calls = fakeBackend({ assistant_status: () => slow.promise, assistant_jobs: () => [] });
    const AssistantPanel = await loadPanel();
    render(<AssistantPanel presets={PRESETS} />);
    await advance(9000);
    expect(count(calls, 'assistant_status')).toBe(1);
    slow.resolve({ running: false });
    await advance(3000);
    expect(count(calls, 'assistant_status')).toBe(2);
  });

  it('drops the status of a poll asked before Start, so a running receiver keeps its Stop button', async () => {
    let answer = { running: false };
    const late = deferred();
    let held = false;
    const states = [];
    fakeBackend({
      assistant_status: () => (held ? late.promise : answer),
      assistant_start: () => RUNNING,
      assistant_jobs: () => [],
    });
    const AssistantPanel = await loadPanel();
    render(<AssistantPanel presets={PRESETS} onState={(state) => states.push(state.running)} />);
    await advance(0);
    held = true;
    await advance(3000);
    fireEvent.click(screen.getByLabelText('Strips · Kiosk'));
    fireEvent.click(screen.getByRole('button', { name: 'Start Assistant' }));
    await advance(0);
    expect(screen.getByRole('button', { name: 'Stop Assistant' })).toBeTruthy();
    late.resolve({ running: false });
    await advance(0);
    expect(screen.getByRole('button', { name: 'Stop Assistant' })).toBeTruthy();
    expect(states).toEqual([false, true]);
    held = false;
    answer = RUNNING;
    await advance(3000);
    expect(states.at(-1)).toBe(true);
    expect(screen.getByText('Encrypted connection · https://127.0.0.1:6501', { exact: false })).toBeTruthy();
  });

  it('keeps a failed start on screen across good polls', async () => {
    localStorage.setItem('corvanta.assistant.v1', JSON.stringify({ enabled: true, autoStart: true, port: 6501 }));
    fakeBackend({
      assistant_status: () => ({ running: false }),
      assistant_start: () => Promise.reject('Could not start Assistant: address in use'),
      assistant_jobs: () => [],
    });
    const AssistantPanel = await loadPanel();
    render(<AssistantPanel presets={PRESETS} />);
    await advance(6000);
    expect(screen.getByRole('alert').textContent).toBe('Could not start Assistant: address in use');
  });
});
