import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { App } from './App.jsx';
import { invoke } from './ipc.js';

afterEach(() => {
  cleanup();
  delete window.__corvanta;
});

describe('App', () => {
  it('names the product and lists the printers the back end answers', async () => {
    const backend = vi.fn().mockResolvedValue([
      { id: 'win-1', name: 'photo', state: 'idle', reasons: [] },
      { id: 'win-2', name: 'paused', state: 'stopped', reasons: ['paused'] },
    ]);
    render(<App invoke={backend} />);

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('CORVANTA Print');
    const items = await screen.findAllByRole('listitem');
    expect(items.map((item) => item.textContent)).toEqual(['photo (idle)', 'paused (stopped)']);
    expect(items[0].closest('.backend-answer').dataset.state).toBe('ok');
    expect(backend).toHaveBeenCalledWith('get_printers', {});
    expect(backend).not.toHaveBeenCalledWith('update_status', expect.anything());
  });

  it('shows the error text of a refused command as it comes', async () => {
    const backend = vi.fn().mockRejectedValue('The print system could not be reached.');
    render(<App invoke={backend} />);

    const answer = await screen.findByText('The print system could not be reached.');
    expect(answer.dataset.state).toBe('error');
  });
});

describe('invoke', () => {
  it('hands the command to the window bridge', async () => {
    window.__corvanta = { invoke: vi.fn().mockResolvedValue(42) };
    await expect(invoke('update_status')).resolves.toBe(42);
    expect(window.__corvanta.invoke).toHaveBeenCalledWith('update_status', {});
  });

  it('refuses with a text outside the window', async () => {
    await expect(invoke('update_status')).rejects.toBe(
      'This page is not running inside the CORVANTA Print window.',
    );
  });
});
