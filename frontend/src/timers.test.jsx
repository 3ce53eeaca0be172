import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBackend } from './fakeBackend.js';

const PROFILE = { id: 'u1', name: 'Ada', email: 'ada@example.test' };
const UPDATE = { enabled: true, automatic: true, phase: 'current', version: null, downloaded: 0, total: null, message: 'M' };
const advance = (ms) => act(() => vi.advanceTimersByTimeAsync(ms));
const count = (calls, cmd) => calls.filter((call) => call.cmd === cmd).length;

async function renderPage(handlers) {
  vi.resetModules();
  const { AccountGate } = await import('./AccountGate.jsx');
  const { Shell } = await import('./Shell.jsx');
  const { UnitsProvider } = await import('./units.jsx');
  const calls = fakeBackend({
    get_app_state: () => ({ presets: [], jobs: [] }),
    get_automation_state: () => ({ config: null, running: false, stopping: false, activity: [], error: null }),
    assistant_status: () => ({ running: false }),
    assistant_jobs: () => [],
    update_status: () => UPDATE,
    ...handlers,
  });
  render(
    <UnitsProvider>
      <AccountGate>
        <Shell />
      </AccountGate>
    </UnitsProvider>,
  );
  await advance(0);
  return calls;
}

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__corvanta;
});

describe('polls of an idle minute', () => {
  it('signed in: updates every 2 s, the Assistant every 3 s, no sign-in poll', async () => {
    const calls = await renderPage({ auth_session: () => ({ profile: PROFILE, error: null }) });
    const start = calls.length;
    await advance(60000);
    const minute = calls.slice(start);
    expect(count(minute, 'update_status')).toBe(30);
    expect(count(minute, 'assistant_status')).toBe(20);
    expect(count(minute, 'assistant_jobs')).toBe(20);
    expect(count(calls, 'auth_pending_url')).toBe(0);
    expect(count(calls, 'auth_session')).toBe(1);
  });

  it('with Settings open the update status is asked twice as often', async () => {
    const calls = await renderPage({ auth_session: () => ({ profile: PROFILE, error: null }) });
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    await advance(0);
    const start = calls.length;
    await advance(60000);
    expect(count(calls.slice(start), 'update_status')).toBe(60);
  });

  it('asks for the sign-in page every 700 ms only while signing in', async () => {
    let finish;
    const calls = await renderPage({
      auth_session: () => ({ profile: null, error: null }),
      auth_sign_in: () => new Promise((done) => (finish = done)),
      auth_pending_url: () => 'https://sign-in.example.test/',
    });
    expect(count(calls, 'update_status')).toBe(0);
    fireEvent.click(screen.getByRole('button', { name: /Sign in/ }));
    await advance(0);
    await advance(7000);
    expect(count(calls, 'auth_pending_url')).toBe(11);
    await act(async () => finish({ profile: PROFILE, error: null }));
    const asked = count(calls, 'auth_pending_url');
    await advance(7000);
    expect(count(calls, 'auth_pending_url')).toBe(asked);
  });
});
