// The account button and its menu in the shell's header: who is signed in, "Refresh account"
// and "Log out". Outside the account gate it draws nothing.
import { useCallback, useEffect, useRef } from 'react';
import { useAccount } from './AccountGate.jsx';
import { MENU_KEYS, menuKeyTarget } from './account.js';
import * as api from './api.js';

function PersonIcon() {
  return (
    <svg width="23" height="23" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.7" aria-hidden="true">
      <circle cx="12" cy="8" r="3.5" />
      <path d="M4.5 21v-2a7.5 7.5 0 0 1 15 0v2" />
    </svg>
  );
}

// Closes the open menu on a press outside, on the window losing the focus and on the focus leaving.
function useMenuDismissal(open, close, control) {
  useEffect(() => {
    if (!open) return undefined;
    const outside = (event) => {
      if (!control.current?.contains(event.target)) close();
    };
    window.addEventListener('pointerdown', outside);
    window.addEventListener('blur', close);
    document.addEventListener('focusin', outside);
    return () => {
      window.removeEventListener('pointerdown', outside);
      window.removeEventListener('blur', close);
      document.removeEventListener('focusin', outside);
    };
  }, [open, close, control]);
}

export function AccountControl() {
  const account = useAccount();
  const control = useRef(null);
  const button = useRef(null);
  const menu = useRef(null);
  const open = Boolean(account?.menuOpen);
  const setMenuOpen = account?.setMenuOpen;
  const close = useCallback(() => setMenuOpen?.(false), [setMenuOpen]);
  useMenuDismissal(open, close, control);

  useEffect(() => {
    if (open) menu.current?.querySelector('[role="menuitem"]:not(:disabled)')?.focus();
  }, [open]);

  if (!account) return null;
  const { profile, action, error, runAction } = account;
  const busy = action !== null;

  const onMenuKey = (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      setMenuOpen(false);
      button.current?.focus();
      return;
    }
    if (!MENU_KEYS.has(event.key)) return;
    event.preventDefault();
    const items = [...menu.current.querySelectorAll('[role="menuitem"]:not(:disabled)')];
    const target = menuKeyTarget(event.key, items.indexOf(document.activeElement), items.length);
    if (target !== null) items[target].focus();
  };
  const onButtonKey = (event) => {
    if (event.key !== 'ArrowDown') return;
    event.preventDefault();
    setMenuOpen(true);
  };

  return (
    <div className="account-control" ref={control}>
      <button
        ref={button}
        type="button"
        className="button account-button"
        aria-label="CORVANTA account"
        title="Account"
        aria-haspopup="menu"
        aria-expanded={open ? 'true' : 'false'}
        aria-controls="account-menu"
        onClick={() => setMenuOpen(!open)}
        onKeyDown={onButtonKey}
      >
        <PersonIcon />
      </button>
      {open ? (
        <div className="account-dropdown" id="account-menu" role="menu" aria-label="Your account" ref={menu} onKeyDown={onMenuKey}>
          <div className="account-identity">
            <strong>{profile.name || 'CORVANTA account'}</strong>
            <span>{profile.email}</span>
          </div>
          {error ? (
            <p className="oauth-error" role="alert">
              {error}
            </p>
          ) : null}
          <button
            type="button"
            role="menuitem"
            disabled={busy}
            onClick={() => runAction('refresh', () => api.authSession({ recheck: true }))}
          >
            {action === 'refresh' ? 'Checking…' : 'Refresh account'}
          </button>
          <button type="button" role="menuitem" className="account-logout" disabled={busy} onClick={() => runAction('out', api.authSignOut)}>
            {action === 'out' ? 'Logging out…' : 'Log out'}
          </button>
        </div>
      ) : null}
    </div>
  );
}
