import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { App } from './App.jsx';
import { invoke } from './ipc.js';

afterEach(() => {
  cleanup();
  delete window.__corvanta;
});

describe('App', () => {
  it('names the product and shows the value the back end answers', async () => {
    const backend = vi.fn().mockResolvedValue({ phase: 'idle', version: null });
    render(<App invoke={backend} />);

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('CORVANTA Print');
    const answer = await screen.findByText('{"phase":"idle","version":null}');
    expect(answer.dataset.state).toBe('ok');
    expect(backend).toHaveBeenCalledWith('update_status', {});
  });

  it('shows the error text of a refused command as it comes', async () => {
    const backend = vi.fn().mockRejectedValue('update_status is not available in this build yet.');
    render(<App invoke={backend} />);

    const answer = await screen.findByText('update_status is not available in this build yet.');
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
