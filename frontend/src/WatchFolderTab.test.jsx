import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Shell } from './Shell.jsx';
import { UnitsProvider } from './units.jsx';

function fakeBackend(handlers) {
  const calls = [];
  window.__corvanta = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      const handler = handlers[cmd];
      return handler ? Promise.resolve().then(() => handler(args)) : Promise.reject(`${cmd} is not available in this build yet.`);
    },
  };
  return calls;
}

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

describe('the automatic save', () => {
  const saved = { presetId: 'p1', presetIds: ['p1'], incomingFolder: '/in', sentFolder: '/sent', includeExisting: false };

  async function openWith(saveAutomationConfig) {
    vi.useFakeTimers();
    const calls = fakeBackend({
      get_app_state: () => ({ presets: [preset], selectedPresetId: 'p1', jobs: [] }),
      get_printers: () => [],
      get_color_profiles: () => [],
      get_automation_state: () => ({ ...idleState, config: saved }),
      save_automation_config: saveAutomationConfig,
    });
    render(
      <UnitsProvider>
        <Shell />
      </UnitsProvider>,
    );
    await advance(0);
    await act(async () => screen.getByRole('tab', { name: 'Watch folder' }).click());
    return calls;
  }
  const toggle = () => act(async () => screen.getByRole('checkbox', { name: /Include existing unprinted files/ }).click());
  const saves = (calls) => calls.filter((call) => call.cmd === 'save_automation_config').map((call) => call.args.config);

  it('saves the undone draft again when the undone change was already sent', async () => {
    const waiting = [];
    const calls = await openWith(
      (args) =>
        new Promise((resolve) => {
          waiting.push(() => resolve({ ...idleState, config: args.config }));
        }),
    );
    await toggle();
    await advance(350);
    expect(saves(calls)).toEqual([{ ...saved, includeExisting: true }]);
    // The first save waits for the back end; the change is undone meanwhile.
    await toggle();
    await advance(350);
    expect(saves(calls)).toEqual([{ ...saved, includeExisting: true }, saved]);
    await act(async () => waiting.forEach((answer) => answer()));
    await advance(0);
    expect(screen.getByRole('checkbox', { name: /Include existing unprinted files/ }).checked).toBe(false);
    expect(document.querySelector('#panel-automated [role="status"]').textContent).toBe(
      'Only new files will print, unless you include existing files.',
    );
    await advance(1000);
    expect(saves(calls)).toHaveLength(2);
  });

  it('sends nothing for a change undone within 350 ms', async () => {
    const calls = await openWith((args) => ({ ...idleState, config: args.config }));
    await toggle();
    await advance(200);
    await toggle();
    await advance(1000);
    expect(saves(calls)).toEqual([]);
  });
});
