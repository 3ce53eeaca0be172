import { StrictMode } from 'react';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBackend } from './fakeBackend.js';

const PROFILE = { id: 'u1', name: '', email: 'ada@example.test', avatarUrl: null };

// A fresh module per test: the first session check is sent once per page load.
async function renderSignedIn(handlers = {}) {
  vi.resetModules();
  const { AccountGate } = await import('./AccountGate.jsx');
  const { AccountControl } = await import('./AccountControl.jsx');
  const calls = fakeBackend({ auth_session: () => ({ profile: PROFILE, error: null }), ...handlers });
  render(
    <AccountGate>
      <AccountControl />
      <button type="button">Elsewhere</button>
    </AccountGate>,
  );
  await act(() => Promise.resolve());
  return calls;
}

const focused = () => document.activeElement?.textContent;

afterEach(() => {
  cleanup();
  delete window.__corvanta;
});

describe('account menu', () => {
  it('moves the focus with the keys, wrapping, and closes on Escape', async () => {
    await renderSignedIn();
    const button = screen.getByRole('button', { name: 'CORVANTA account' });
    fireEvent.click(button);
    expect(screen.getByRole('menu', { name: 'Your account' }).textContent).toContain('CORVANTA account');
    expect(focused()).toBe('Refresh account');
    const menu = screen.getByRole('menu');
    const steps = ['ArrowDown', 'ArrowDown', 'End', 'Home', 'ArrowUp'].map((key) => {
      fireEvent.keyDown(document.activeElement, { key });
      return focused();
    });
    expect(steps).toEqual(['Log out', 'Refresh account', 'Log out', 'Refresh account', 'Log out']);
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    act(() => {
      document.activeElement.dispatchEvent(escape);
    });
    expect(escape.defaultPrevented).toBe(true);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);
    expect(menu.isConnected).toBe(false);
  });

  it('closes on a press outside and when the window loses the focus', async () => {
    await renderSignedIn();
    const button = screen.getByRole('button', { name: 'CORVANTA account' });
    fireEvent.click(button);
    fireEvent.pointerDown(screen.getByRole('button', { name: 'Elsewhere' }));
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(button);
    fireEvent.blur(window);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('moves nothing while an action runs', async () => {
    let finish;
    await renderSignedIn({ auth_sign_out: () => new Promise((done) => (finish = done)) });
    fireEvent.click(screen.getByRole('button', { name: 'CORVANTA account' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Log out' }));
    await act(() => Promise.resolve());
    const before = document.activeElement;
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowDown' });
    expect(document.activeElement).toBe(before);
    expect(screen.getAllByRole('menuitem').every((item) => item.disabled)).toBe(true);
    await act(async () => finish({ profile: null, error: null }));
  });
});

describe('account gate', () => {
  it('checks the session once under StrictMode and shows the sign-in screen with no message', async () => {
    vi.resetModules();
    const { AccountGate } = await import('./AccountGate.jsx');
    const calls = fakeBackend({ auth_session: () => ({ profile: null, error: null }) });
    render(
      <StrictMode>
        <AccountGate>
          <p>the shell</p>
        </AccountGate>
      </StrictMode>,
    );
    expect(screen.getByText('Checking your account…')).toBeTruthy();
    await act(() => Promise.resolve());
    expect(screen.getByRole('heading', { name: 'Simple printing.' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByText('the shell')).toBeNull();
    // The printers picture is decoration only: no name, and nothing for assistive technology.
    const picture = document.querySelector('.print-welcome-art.print-printer-art');
    expect(picture.getAttribute('aria-hidden')).toBe('true');
    expect(picture.querySelector('img').getAttribute('alt')).toBe('');
    expect(screen.getAllByRole('img').map((image) => image.getAttribute('alt'))).toEqual(['CORVANTA']);
    expect(calls.map((call) => call.cmd)).toEqual(['auth_session']);
  });

  it('a failing log out still signs out and shows its text as an alert', async () => {
    await renderSignedIn({ auth_sign_out: () => Promise.reject('Sign-out was interrupted.') });
    fireEvent.click(screen.getByRole('button', { name: 'CORVANTA account' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Log out' }));
    await act(() => Promise.resolve());
    expect(screen.getByRole('heading', { name: 'Simple printing.' })).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('Sign-out was interrupted.');
  });
});

describe('sign-in in progress', () => {
  it('offers the page again without navigating, and cancel', async () => {
    vi.resetModules();
    const { AccountGate } = await import('./AccountGate.jsx');
    const calls = fakeBackend({
      auth_session: () => ({ profile: null, error: null }),
      auth_sign_in: () => new Promise(() => {}),
      auth_pending_url: () => 'https://sign-in.example.test/start',
      auth_reopen_browser: () => null,
      auth_cancel: () => null,
    });
    render(<AccountGate>shell</AccountGate>);
    await act(() => Promise.resolve());
    fireEvent.click(screen.getByRole('button', { name: /Sign in/ }));
    await act(() => Promise.resolve());
    expect(screen.getByRole('button', { name: /Continue in your browser…/ }).disabled).toBe(true);
    const link = await screen.findByRole('link', { name: 'Open sign-in page again' });
    expect(link.getAttribute('href')).toBe('https://sign-in.example.test/start');
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    const middle = new MouseEvent('auxclick', { bubbles: true, cancelable: true, button: 1 });
    act(() => {
      link.dispatchEvent(click);
      link.dispatchEvent(middle);
    });
    expect([click.defaultPrevented, middle.defaultPrevented]).toEqual([true, true]);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel sign-in' }));
    const asked = calls.map((call) => call.cmd);
    expect(asked.filter((cmd) => cmd === 'auth_reopen_browser')).toHaveLength(1);
    expect(asked).toContain('auth_cancel');
  });
});
