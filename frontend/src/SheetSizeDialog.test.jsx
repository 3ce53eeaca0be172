import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { SheetSizeDialog } from './SheetSizeDialog.jsx';
import { UnitsProvider } from './units.jsx';

function backend(handlers) {
  const calls = [];
  window.__corvanta = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      return Promise.resolve().then(() => handlers[cmd](args));
    },
  };
  return calls;
}

const pdf = { format: 'PDF', pageCount: 1, pages: [{ widthMm: 100, heightMm: 50 }], dpiX: null, dpiY: null };

function open(props) {
  return render(
    <UnitsProvider>
      <SheetSizeDialog filePath="/art/sheet.pdf" preset={null} onApply={() => {}} onClose={() => {}} {...props} />
    </UnitsProvider>,
  );
}

// jsdom has the element but not its modal opening.
beforeAll(() => {
  HTMLDialogElement.prototype.showModal = function showModal() {
    this.setAttribute('open', '');
  };
  HTMLDialogElement.prototype.close = function close() {
    this.removeAttribute('open');
  };
});

afterEach(() => {
  cleanup();
  delete window.__corvanta;
});

describe('sheet-size dialog', () => {
  it('keeps the file’s own size without asking the back end', async () => {
    const calls = backend({ artwork_source_info: () => pdf });
    const applied = vi.fn();
    open({ onApply: applied });
    const keep = await screen.findByRole('button', { name: 'Keep the file’s size' });
    expect(keep.getAttribute('aria-pressed')).toBe('true');
    await act(async () => screen.getByRole('button', { name: 'Use this size' }).click());
    expect(applied).toHaveBeenCalledWith({ path: '/art/sheet.pdf', originalName: 'sheet.pdf', sizing: 'original' });
    expect(calls.map((c) => c.cmd)).toEqual(['artwork_source_info']);
  });

  it('sends a width without a preset as a number of millimetres and shows the sheet it gives', async () => {
    const calls = backend({
      artwork_source_info: () => pdf,
      artwork_source_prepare: () => ({ path: '/data/sized.pdf', originalName: 'sheet.pdf', document: pdf }),
    });
    const applied = vi.fn();
    open({ onApply: applied });
    await screen.findByRole('button', { name: 'Keep the file’s size' });
    document.querySelector('.file-size-more').open = true;
    await act(async () => screen.getByRole('button', { name: 'Set the sheet width' }).click());
    fireEvent.change(screen.getByLabelText('Whole sheet width (in)'), { target: { value: '7.874' } });
    expect(screen.getByText(/^Sheet: /).textContent).toBe('Sheet: 7.874 × 3.937 in');
    await act(async () => screen.getByRole('button', { name: 'Use this size' }).click());
    const prepare = calls.find((c) => c.cmd === 'artwork_source_prepare').args;
    expect(prepare.presetId).toBeNull();
    expect(prepare.mode).toBe('width');
    expect(prepare.widthMm).toBeCloseTo(199.9996, 3);
    expect(applied).toHaveBeenCalledWith(expect.objectContaining({ path: '/data/sized.pdf', sizing: 'width' }));
  });

  it('says what an image states: its size at its resolution', async () => {
    backend({ artwork_source_info: () => ({ format: 'PNG', pageCount: 1, pages: [{ widthMm: 25.4, heightMm: 25.4 }], dpiX: 300, dpiY: 300 }) });
    open({});
    await waitFor(() => expect(screen.getByText(/^The file says/).textContent).toBe('The file says 1 × 1 in at 300 DPI.'));
  });

  it('hands nothing over when the prepared copy comes after it was closed', async () => {
    let answer;
    backend({
      artwork_source_info: () => pdf,
      artwork_source_prepare: () => new Promise((resolve) => (answer = resolve)),
    });
    const applied = vi.fn();
    const shown = open({ onApply: applied });
    await screen.findByRole('button', { name: 'Keep the file’s size' });
    document.querySelector('.file-size-more').open = true;
    await act(async () => screen.getByRole('button', { name: 'Set the sheet width' }).click());
    await act(async () => screen.getByRole('button', { name: 'Use this size' }).click());
    expect(screen.getByRole('button', { name: 'Preparing sheet…' }).disabled).toBe(true);
    shown.unmount();
    await act(async () => answer({ path: '/data/sized.pdf', originalName: 'sheet.pdf', document: pdf }));
    expect(applied).not.toHaveBeenCalled();
  });
});
