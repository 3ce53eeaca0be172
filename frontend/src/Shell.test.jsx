import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Shell } from './Shell.jsx';
import { UnitsProvider } from './units.jsx';
import { WINDOW_DROP_EVENT } from './windowDrops.js';

// A back end that notes every call; commands without a handler fail as this build's do.
function fakeBackend(handlers) {
  const calls = [];
  window.__corvanta = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args, at: Date.now() });
      const handler = handlers[cmd];
      return handler ? Promise.resolve().then(() => handler(args)) : Promise.reject(`${cmd} is not available in this build yet.`);
    },
  };
  return calls;
}

function deferred() {
  let resolve;
  const promise = new Promise((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

const idleState = { config: null, running: false, stopping: false, activePresetId: null, activity: [], error: null };
// Timers run inside act, so that React renders what each answer changed before the next step.
const advance = (ms) => act(() => vi.advanceTimersByTimeAsync(ms));
const count = (calls, cmd) => calls.filter((call) => call.cmd === cmd).length;

function renderShell() {
  return render(
    <UnitsProvider>
      <Shell />
    </UnitsProvider>,
  );
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__corvanta;
});

describe('hot-folder poll', () => {
  beforeEach(() => vi.useFakeTimers());

  it('asks every 4000 ms while the hot folder is idle', async () => {
    const calls = fakeBackend({ get_app_state: () => ({ presets: [], jobs: [] }), get_automation_state: () => idleState });
    renderShell();
    await advance(0);
    expect(count(calls, 'get_automation_state')).toBe(1);
    await advance(3999);
    expect(count(calls, 'get_automation_state')).toBe(1);
    await advance(1);
    expect(count(calls, 'get_automation_state')).toBe(2);
    await advance(4000);
    expect(count(calls, 'get_automation_state')).toBe(3);
  });

  it('asks every 1000 ms while it runs, and the header shows it with a Stop button', async () => {
    const calls = fakeBackend({ get_app_state: () => ({ presets: [], jobs: [] }), get_automation_state: () => ({ ...idleState, running: true }) });
    renderShell();
    await advance(0);
    expect(screen.getByRole('status').textContent).toContain('Automation running');
    expect(screen.getByRole('button', { name: 'Stop' }).disabled).toBe(false);
    await advance(3000);
    expect(count(calls, 'get_automation_state')).toBe(4);
  });

  it('says when it stops and takes no second stop', async () => {
    fakeBackend({ get_app_state: () => ({ presets: [], jobs: [] }), get_automation_state: () => ({ ...idleState, running: true, stopping: true }) });
    renderShell();
    await advance(0);
    expect(screen.getByRole('status').textContent).toContain('Stopping automation…');
    expect(screen.getByRole('button', { name: 'Stop' }).disabled).toBe(true);
  });

  it('keeps one request outstanding at a time', async () => {
    const hanging = deferred();
    let first = true;
    const calls = fakeBackend({
      get_app_state: () => ({ presets: [], jobs: [] }),
      get_automation_state: () => {
        if (first) {
          first = false;
          return idleState;
        }
        return hanging.promise;
      },
    });
    renderShell();
    await advance(0);
    await advance(20000);
    expect(count(calls, 'get_automation_state')).toBe(2);
  });

  it('drops an answer asked for before a stop', async () => {
    const inFlight = deferred();
    let answers = 0;
    const running = { ...idleState, running: true };
    fakeBackend({
      get_app_state: () => ({ presets: [], jobs: [] }),
      get_automation_state: () => (answers++ === 0 ? running : inFlight.promise),
      stop_automation: () => idleState,
    });
    renderShell();
    await advance(1000); // the first poll is now in flight
    await act(async () => screen.getByRole('button', { name: 'Stop' }).click());
    await advance(0);
    expect(screen.queryByText('Automation running')).toBeNull();
    inFlight.resolve(running);
    await advance(0);
    expect(screen.queryByText('Automation running')).toBeNull();
  });

  it('reloads the job history only when the activity changed', async () => {
    let activity = [];
    const calls = fakeBackend({
      get_app_state: () => ({ presets: [], jobs: [] }),
      get_automation_state: () => ({ ...idleState, activity }),
    });
    renderShell();
    await advance(4000);
    expect(count(calls, 'get_app_state')).toBe(1);
    activity = [{ id: 'a1', fileName: 'a.pdf', status: 'submitted', createdAt: 1 }];
    await advance(4000);
    expect(count(calls, 'get_app_state')).toBe(2);
    await advance(4000);
    expect(count(calls, 'get_app_state')).toBe(2);
  });
});

describe('Manual tab answers', () => {
  const preset = { id: 'p', name: 'Photo', printerId: 'w', printerName: 'photo', scalePercent: 100, settingsReady: true, summary: { paperName: '6x8' } };
  const fits = (format) => ({ format, pageCount: 1, pages: [{ widthMm: 100, heightMm: 150, scaledWidthMm: 100, scaledHeightMm: 150 }], fits: true, requiresClipping: false });

  async function dropFile(path) {
    await act(async () => {
      window.dispatchEvent(new CustomEvent(WINDOW_DROP_EVENT, { detail: { type: 'drop', paths: [path] } }));
    });
  }

  it('drops a late inspection and releases each preview image', async () => {
    const late = deferred();
    let made = 0;
    const created = vi.fn(() => `blob:preview-${++made}`);
    const revoked = vi.fn();
    URL.createObjectURL = created;
    URL.revokeObjectURL = revoked;
    fakeBackend({
      get_app_state: () => ({ presets: [preset], selectedPresetId: 'p', jobs: [] }),
      get_printers: () => [{ id: 'w', name: 'photo', state: 'idle', reasons: [] }],
      inspect_document: ({ filePath }) => (filePath === '/late.pdf' ? late.promise : fits('PDF')),
      render_artwork_preview: () => ({ png: [137, 80, 78, 71], document: fits('PDF') }),
    });
    const shown = renderShell();
    await waitFor(() => expect(document.querySelector('main').getAttribute('aria-busy')).toBe('false'));
    // The window module loads on demand; wait until it listens.
    await act(() => new Promise((later) => setTimeout(later, 50)));

    await dropFile('/late.pdf');
    await dropFile('/first.pdf');
    await waitFor(() => expect(screen.getByRole('img', { name: /^Artwork preview/ }).getAttribute('src')).toBe('blob:preview-1'));
    late.resolve(fits('LATE'));
    await act(async () => {});
    expect(document.querySelector('.file-info span').textContent).toBe('PDF · 1 page · 3.937 × 5.906 in');

    await dropFile('/second.pdf');
    await waitFor(() => expect(screen.getByRole('img', { name: /^Artwork preview/ }).getAttribute('src')).toBe('blob:preview-2'));
    expect(revoked).toHaveBeenCalledWith('blob:preview-1');
    shown.unmount();
    expect(revoked).toHaveBeenCalledWith('blob:preview-2');
  });

  it('refuses a drop of two files with the drop text', async () => {
    fakeBackend({ get_app_state: () => ({ presets: [], jobs: [] }) });
    renderShell();
    await waitFor(() => expect(document.querySelector('main').getAttribute('aria-busy')).toBe('false'));
    await act(() => new Promise((later) => setTimeout(later, 50)));
    await act(async () => {
      window.dispatchEvent(new CustomEvent(WINDOW_DROP_EVENT, { detail: { type: 'drop', paths: ['/a.pdf', '/b.pdf'] } }));
    });
    expect(screen.getByRole('alert').textContent).toContain('Choose one PDF, PNG or JPG file at a time.');
  });
});

describe('Printer presets tab', () => {
  const preset = { id: 'p', name: 'Photo', printerId: 'w', printerName: 'photo', scalePercent: 100, settingsReady: true, summary: null };

  beforeAll(() => {
    HTMLDialogElement.prototype.showModal = function showModal() {
      this.setAttribute('open', '');
    };
    HTMLDialogElement.prototype.close = function close() {
      this.removeAttribute('open');
    };
  });

  async function openTab(automation) {
    const calls = fakeBackend({
      get_app_state: () => ({ presets: [preset], selectedPresetId: 'p', jobs: [] }),
      get_printers: () => [{ id: 'w', name: 'photo', state: 'idle', reasons: [] }],
      get_automation_state: () => automation,
    });
    renderShell();
    await waitFor(() => expect(document.querySelector('main').getAttribute('aria-busy')).toBe('false'));
    await act(async () => screen.getByRole('tab', { name: /Printer presets/ }).click());
    return calls;
  }

  it('a running hot folder tags its preset and holds calibration back', async () => {
    await openTab({ ...idleState, running: true, activePresetId: 'p' });
    await waitFor(() => expect(screen.getByText('Used by running automation')).toBeTruthy());
    expect(screen.getByRole('button', { name: 'Calibrate Photo' }).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Calibrate my printer' }).disabled).toBe(true);
  });
});

describe('preset editor save refused by the back end', () => {
  it('shows the text as it comes and keeps the editor with its draft', async () => {
    const refusal = 'This preset is in use by automated printing. Stop automation before editing its settings or deleting it.';
    const preset = { id: 'p1', name: 'Photo', printerId: 'q', scalePercent: 100, settingsReady: true, summary: null };
    fakeBackend({
      get_app_state: () => ({ presets: [preset], selectedPresetId: 'p1', jobs: [] }),
      get_printers: () => [{ id: 'q', name: 'Photo queue', state: 'idle', reasons: [] }],
      get_automation_state: () => idleState,
      get_color_profiles: () => [],
      save_preset: () => Promise.reject(refusal),
    });
    renderShell();
    await waitFor(() => expect(document.querySelector('main.workspace').getAttribute('aria-busy')).toBe('false'));
    fireEvent.click(screen.getByRole('tab', { name: 'Printer presets' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Edit Photo' }));
    fireEvent.change(await screen.findByLabelText(/Preset name/), { target: { value: 'Photo <i>new</i>' } });
    await act(async () => screen.getByRole('button', { name: 'Save preset' }).click());
    expect((await screen.findByRole('alert')).querySelector('span').textContent).toBe(refusal);
    expect(screen.getByRole('heading', { level: 1, name: 'Edit preset' })).toBeTruthy();
    expect(screen.getByLabelText(/Preset name/).value).toBe('Photo <i>new</i>');
    expect(screen.getByText('Unsaved changes')).toBeTruthy();
  });
});
