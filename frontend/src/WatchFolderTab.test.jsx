import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Shell } from './Shell.jsx';
import { fakeBackend } from './fakeBackend.js';
import { UnitsProvider } from './units.jsx';

const advance = (ms) => act(() => vi.advanceTimersByTimeAsync(ms));
const count = (calls, cmd) => calls.filter((call) => call.cmd === cmd).length;
const preset = { id: 'p1', name: 'Photo', printerId: 'w', printerName: 'photo', scalePercent: 100, settingsReady: true, summary: null };
const idleState = { config: null, running: false, stopping: false, activePresetId: null, activity: [], error: null };

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__corvanta;
});

describe('the Watch folder tab after a failed load', () => {
  it('keeps every input disabled and polls nothing until "Retry" loads the state', async () => {
    vi.useFakeTimers();
    let loads = 0;
    const calls = fakeBackend({
      get_app_state: () => ({ presets: [preset], selectedPresetId: 'p1', jobs: [] }),
      get_printers: () => [],
      get_color_profiles: () => [],
      get_automation_state: () => (loads++ === 0 ? Promise.reject('Automation state is unavailable.') : idleState),
    });
    render(
      <UnitsProvider>
        <Shell />
      </UnitsProvider>,
    );
    await advance(0);
    await act(async () => screen.getByRole('tab', { name: 'Watch folder' }).click());
    const panel = document.getElementById('panel-automated');
    expect(panel.querySelector('.notice.error').textContent).toContain('Automation state is unavailable.');
    const inputs = () => [
      screen.getByRole('button', { name: 'Choose watch folder' }),
      screen.getByRole('button', { name: 'Choose sent files folder' }),
      screen.getByRole('checkbox', { name: /Include existing unprinted files/ }),
      screen.getByRole('button', { name: 'Start monitoring & printing' }),
    ];
    expect(inputs().every((input) => input.disabled)).toBe(true);
    await advance(10000);
    expect(count(calls, 'get_automation_state')).toBe(1);

    await act(async () => screen.getByRole('button', { name: 'Retry' }).click());
    await advance(0);
    expect(panel.querySelector('.notice.error')).toBeNull();
    expect(inputs().slice(0, 3).every((input) => !input.disabled)).toBe(true);
    // The draft starts with the selected preset; the folders are still to choose.
    expect(panel.querySelector('[role="status"]').textContent).toBe('Choose a watch folder.');
    await advance(4000);
    expect(count(calls, 'get_automation_state')).toBe(3);
    expect(count(calls, 'save_automation_config')).toBe(0);
  });
});
