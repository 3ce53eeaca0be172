import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { CalibrationWizard } from './CalibrationWizard.jsx';
import { fakeBackend } from './fakeBackend.js';
import { UnitsProvider } from './units.jsx';

function deferred() {
  let resolve;
  const promise = new Promise((done) => {
    resolve = done;
  });
  return { promise, resolve };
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
  render(
    <UnitsProvider>
      <CalibrationWizard
        presets={[preset]}
        printers={[printer]}
        initialPresetId="p1"
        onClosed={() => {}}
        onSaved={() => {}}
        onJob={() => {}}
        {...props}
      />
    </UnitsProvider>,
  );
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

describe('the life of a draft', () => {
  it('discards a draft that arrives after the wizard went away', async () => {
    const late = deferred();
    const calls = fakeBackend({ calibration_begin: () => late.promise, calibration_discard: () => null });
    const { unmount } = render(
      <UnitsProvider>
        <CalibrationWizard presets={[preset]} printers={[printer]} initialPresetId="p1" onClosed={() => {}} onSaved={() => {}} />
      </UnitsProvider>,
    );
    await advance(0);
    expect(calls.filter((c) => c.cmd === 'calibration_begin')[0].args).toEqual({ presetId: 'p1', printerId: null });
    unmount();
    await act(async () => late.resolve({ ...draft, id: 'caldraft-late' }));
    await advance(0);
    expect(calls.filter((c) => c.cmd === 'calibration_discard').map((c) => c.args)).toEqual([{ presetId: 'caldraft-late' }]);
  });
});
