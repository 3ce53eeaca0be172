import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { PresetsPanel } from './PresetsTab.jsx';

const photo = { id: 'p1', name: 'Photo <b>gloss</b>', printerId: 'photo-queue', printerName: '', scalePercent: 100, summary: null };
const office = { id: 'p2', name: 'Office', printerId: 'office', printerName: 'Office laser', scalePercent: 100, summary: null };

function shellWith(overrides) {
  return {
    presets: [photo, office],
    selectedPresetId: 'p2',
    profiles: [],
    locked: false,
    hotFolderActive: false,
    hotFolderPresets: [],
    eventsState: { running: false },
    assistantState: { running: false, allowedPresetIds: [] },
    requestCalibration: vi.fn(),
    ...overrides,
  };
}

beforeAll(() => {
  HTMLDialogElement.prototype.showModal = function showModal() {
    this.setAttribute('open', '');
  };
  HTMLDialogElement.prototype.close = function close() {
    this.removeAttribute('open');
  };
});

afterEach(cleanup);

describe('the preset list', () => {
  it('names each preset and its printer as text, the printer id when the name is empty', () => {
    const { container } = render(<PresetsPanel shell={shellWith({})} hidden={false} />);
    const items = container.querySelectorAll('.preset-item');
    expect(items).toHaveLength(2);
    expect(within(items[0]).getByText('Photo <b>gloss</b>')).toBeTruthy();
    expect(items[0].querySelector('b')).toBeNull();
    expect(items[0].querySelector('.preset-printer').textContent).toBe('photo-queue');
    expect(items[1].querySelector('.preset-printer').textContent).toBe('Office laser');
  });

  it('shows the empty line without presets', () => {
    render(<PresetsPanel shell={shellWith({ presets: [] })} hidden={false} />);
    expect(screen.getByText('No presets yet. Create one to save your printer settings.')).toBeTruthy();
  });

  it('tags only the presets the running hot folder uses', () => {
    const { container } = render(
      <PresetsPanel shell={shellWith({ hotFolderActive: true, hotFolderPresets: ['p2'] })} hidden={false} />,
    );
    const tags = container.querySelectorAll('.in-use');
    expect(tags).toHaveLength(1);
    expect(tags[0].closest('.preset-item').textContent).toContain('Office');
    expect(tags[0].textContent).toBe('Used by running automation');
  });

  it.each([
    ['nothing runs', {}, false],
    ['the hot folder runs', { hotFolderActive: true }, true],
    ['events run', { eventsState: { running: true } }, true],
    ['the assistant runs', { assistantState: { running: true, allowedPresetIds: [] } }, true],
    ['the shell is locked', { locked: true }, true],
  ])('"Calibrate" while %s: disabled %s', (_, state, disabled) => {
    render(<PresetsPanel shell={shellWith(state)} hidden={false} />);
    expect(screen.getByRole('button', { name: 'Calibrate Office' }).disabled).toBe(disabled);
    expect(screen.getByRole('button', { name: 'Calibrate my printer' }).disabled).toBe(disabled);
  });

  it('"Create a new preset" waits only for the lock', () => {
    const { rerender } = render(<PresetsPanel shell={shellWith({ hotFolderActive: true })} hidden={false} />);
    expect(screen.getByRole('button', { name: 'Create a new preset' }).disabled).toBe(false);
    rerender(<PresetsPanel shell={shellWith({ locked: true })} hidden={false} />);
    expect(screen.getByRole('button', { name: 'Create a new preset' }).disabled).toBe(true);
  });

  it.each([
    ['Calibrate Photo <b>gloss</b>', { presetId: 'p1' }],
    ['Calibrate my printer', { presetId: 'p2' }],
    ['Create a new preset', { create: true }],
  ])('"%s" asks for %o', (name, request) => {
    const shell = shellWith({});
    render(<PresetsPanel shell={shell} hidden={false} />);
    fireEvent.click(screen.getByRole('button', { name }));
    expect(shell.requestCalibration).toHaveBeenCalledWith(request);
  });
});
