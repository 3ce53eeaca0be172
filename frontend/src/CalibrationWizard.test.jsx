import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { CalibrationWizard } from './CalibrationWizard.jsx';
import { UnitsProvider } from './units.jsx';

function deferred() {
  let resolve;
  const promise = new Promise((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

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
const click = (name) => act(async () => fireEvent.click(screen.getByRole('button', { name })));

const printer = { id: 'win-photo', name: 'photo' };
const preset = { id: 'p1', name: 'Photo', printerId: 'win-photo', printerName: 'photo', scalePercent: 100, settingsReady: true };
const draft = {
  id: 'caldraft-1',
  printerName: 'photo',
  settingsReady: true,
  summary: { paperName: '6x8', paperWidthMm: 152.4, paperHeightMm: 203.2 },
  colorManagement: { mode: 'printer' },
  scalePercent: 100,
  offsetXMm: 0,
  offsetYMm: 0,
};
const preparedAt = (scale, requiresClipping) => ({
  png: [137, 80, 78, 71],
  document: { fits: true, requiresClipping },
  trial: { expectedPreset: `sig-${scale}`, adjustment: { scalePercent: scale } },
});

function renderWizard(props = {}) {
  const onSaved = vi.fn();
  const onClosed = vi.fn();
  render(
    <UnitsProvider>
      <CalibrationWizard
        presets={[preset]}
        printers={[printer]}
        initialPresetId="p1"
        onClosed={onClosed}
        onSaved={onSaved}
        onJob={() => {}}
        {...props}
      />
    </UnitsProvider>,
  );
  return { onSaved, onClosed };
}

// From the intro to the template's preview: the draft, the paper and a picked template.
async function toPreview() {
  await advance(0);
  await click('Let’s start');
  await click('Next: paper settings');
  await click('Next: test sheet');
  await click('My magnet template');
  await advance(0);
}

beforeAll(() => {
  HTMLDialogElement.prototype.showModal ??= function showModal() {
    this.open = true;
  };
  HTMLDialogElement.prototype.close ??= function close() {
    this.open = false;
  };
  URL.createObjectURL ??= () => 'blob:preview';
  URL.revokeObjectURL ??= () => {};
});

beforeEach(() => vi.useFakeTimers());

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.__corvanta;
});

const templateBackend = (prepare) =>
  fakeBackend({
    calibration_begin: () => draft,
    calibration_discard: () => null,
    pick_file: () => '/sheets/template.pdf',
    artwork_source_info: () => ({ format: 'PDF', pageCount: 1, pages: [{ widthMm: 101.6, heightMm: 152.4 }], dpiX: null }),
    calibration_prepare: prepare,
    print_file: () => ({ id: 'job-1', status: 'submitted', message: 'Accepted.' }),
    calibration_save: (args) => ({ ...preset, id: 'p9', name: args.name }),
  });

// The sheet-size dialog keeps the template's own size.
async function applyTemplate() {
  await click('Keep the file’s size');
  await click('Use this size');
  await advance(0);
  await click('Preview test sheet');
}

describe('the preview pipeline', () => {
  it('asks once, 300 ms after the last of a run of "+" clicks', async () => {
    const calls = templateBackend((args) => preparedAt(args.adjustment.scalePercent, false));
    renderWizard();
    await toPreview();
    await applyTemplate();
    await advance(300);
    expect(count(calls, 'calibration_prepare')).toBe(1);
    for (let i = 0; i < 10; i += 1) {
      await click('Make print larger');
      await advance(100);
    }
    expect(count(calls, 'calibration_prepare')).toBe(1);
    await advance(299 - 100);
    expect(count(calls, 'calibration_prepare')).toBe(1);
    await advance(101);
    expect(count(calls, 'calibration_prepare')).toBe(2);
    expect(calls.filter((c) => c.cmd === 'calibration_prepare')[1].args.adjustment.scalePercent).toBe(105);
    expect(screen.getByText('✓ Preview is up to date')).toBeTruthy();
  });

  it('drops a preview that answers after the scale moved on', async () => {
    const late = deferred();
    let asked = 0;
    const calls = templateBackend((args) => (asked++ === 0 ? late.promise : preparedAt(args.adjustment.scalePercent, false)));
    renderWizard();
    await toPreview();
    await applyTemplate();
    await advance(300);
    await click('Make print larger');
    await act(async () => late.resolve(preparedAt(100, true)));
    await advance(0);
    // The old answer did not make the new scale current.
    expect(screen.queryByText('✓ Preview is up to date')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Review edges & print' })).toBeNull();
    await advance(300);
    expect(count(calls, 'calibration_prepare')).toBe(2);
    expect(screen.getByText('✓ Preview is up to date')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Print one test sheet' }).disabled).toBe(false);
  });
});

describe('saving a tested crop', () => {
  it('sends the clipping the printed test accepted, not that of an untried preview', async () => {
    // At 100 % the template reaches the margins; at 99.5 % it fits inside them.
    const calls = templateBackend((args) => preparedAt(args.adjustment.scalePercent, args.adjustment.scalePercent >= 100));
    const { onSaved } = renderWizard();
    await toPreview();
    await applyTemplate();
    await advance(300);
    await click('Review edges & print');
    await click('Print this test sheet');
    await advance(0);
    await click('My sheet is ready');
    await click(/Too large/);
    await advance(300);
    expect(calls.filter((c) => c.cmd === 'calibration_prepare').at(-1).args.adjustment.scalePercent).toBe(99.5);
    await click('Back');
    await click(/The fit is right/);
    expect(screen.getByText(/Saving also keeps the tested edge crop for automatic printing\./)).toBeTruthy();
    await click('Update preset');
    await advance(0);
    const save = calls.find((c) => c.cmd === 'calibration_save').args;
    expect(save).toEqual({ jobId: 'job-1', name: 'Photo', acceptFutureClipping: true, updatePresetId: 'p1' });
    await click('Done');
    expect(onSaved).toHaveBeenCalledWith(expect.objectContaining({ id: 'p9' }));
  });
});
