import { afterEach, describe, expect, it, vi } from 'vitest';
import { invoke } from './ipc.js';

afterEach(() => {
  delete window.__corvanta;
});

describe('invoke', () => {
  it('hands the command to the window bridge', async () => {
    window.__corvanta = { invoke: vi.fn().mockResolvedValue(42) };
    await expect(invoke('update_status')).resolves.toBe(42);
    expect(window.__corvanta.invoke).toHaveBeenCalledWith('update_status', {});
  });

  it('reads the bridge when it is called, not when the page loaded', async () => {
    await expect(invoke('get_printers')).rejects.toBe('This page is not running inside the CORVANTA Print window.');
    window.__corvanta = { invoke: vi.fn().mockResolvedValue([]) };
    await expect(invoke('get_printers')).resolves.toEqual([]);
  });

  it('passes a refusal on as the back end’s text', async () => {
    window.__corvanta = { invoke: vi.fn().mockRejectedValue('update_status is not available in this build yet.') };
    await expect(invoke('update_status')).rejects.toBe('update_status is not available in this build yet.');
  });
});
