// The account gate: nothing of the application shows until an account is signed in. The page
// holds no credential; every account fact comes from the back end's account view.
import { createContext, useCallback, useContext, useEffect, useRef, useState } from 'react';
import * as api from './api.js';
import logo from './assets/corvanta-logo.svg';
import printersArt from './assets/welcome-printers.svg';
import { accountErrorText, signInMessage } from './account.js';
import { usePolledAnswer } from './polling.js';

const PENDING_URL_MS = 700;
const AccountContext = createContext(null);

export function useAccount() {
  return useContext(AccountContext);
}

// Sent once per page load, also when the gate is mounted twice.
let sessionCheck = null;
function firstSessionCheck() {
  sessionCheck ??= api.authSession().then(
    (view) => ({ profile: view?.profile ?? null, error: view?.error ?? '' }),
    (failure) => ({ profile: null, error: accountErrorText(failure) }),
  );
  return sessionCheck;
}

function Checking() {
  return (
    <div className="oauth-welcome">
      <div className="oauth-card">
        <img src={logo} alt="CORVANTA" />
        <p role="status">Checking your account…</p>
      </div>
    </div>
  );
}

function PrinterArt() {
  return (
    <div className="print-welcome-art print-printer-art" aria-hidden="true">
      <img src={printersArt} alt="" />
    </div>
  );
}

function SignInMessage({ text }) {
  const message = signInMessage(text);
  if (!message) return null;
  return message.kind === 'hint' ? (
    <p className="oauth-hint" role="status">
      {message.text}
    </p>
  ) : (
    <p className="oauth-error" role="alert">
      {message.text}
    </p>
  );
}

function SignInScreen({ account, pendingPage }) {
  const { action, error, runAction, setError } = account;
  const signingIn = action === 'in';
  const direct = (ask) => ask().catch((failure) => setError(accountErrorText(failure)));
  const reopen = (event) => {
    event.preventDefault();
    if (event.type === 'click') direct(api.authReopenBrowser);
  };
  return (
    <div className="oauth-welcome oauth-print">
      <div className="oauth-layout">
        <PrinterArt />
        <div className="oauth-card">
          <div className="oauth-brand">
            <img src={logo} alt="CORVANTA" />
            <span className="oauth-product">PRINT</span>
          </div>
          <h1>
            Simple <span>printing.</span>
          </h1>
          <p>Print photo sheets manually, or automatically from a folder, Dropbox or your live events.</p>
          <button type="button" className="oauth-primary" disabled={action !== null} onClick={() => runAction('in', api.authSignIn)}>
            {signingIn ? 'Continue in your browser…' : 'Sign in or create an account'}
            <span aria-hidden="true"> →</span>
          </button>
          {signingIn && pendingPage ? (
            <a href={pendingPage} onClick={reopen} onAuxClick={reopen}>
              Open sign-in page again
            </a>
          ) : null}
          {signingIn ? (
            <button type="button" className="oauth-secondary" onClick={() => direct(api.authCancel)}>
              Cancel sign-in
            </button>
          ) : null}
          <p className="oauth-note">Sign in securely in your browser. Then return here to start printing.</p>
          <SignInMessage text={error} />
        </div>
      </div>
      <footer className="oauth-footer">CORVANTA PRINT</footer>
    </div>
  );
}

export function AccountGate({ children }) {
  const [profile, setProfile] = useState(null);
  const [checking, setChecking] = useState(true);
  const [action, setAction] = useState(null);
  const [error, setError] = useState('');
  const [menuOpen, setMenuOpen] = useState(false);
  const actionRunning = useRef(false);
  const pendingPage = usePolledAnswer(api.authPendingUrl, PENDING_URL_MS, action === 'in');

  useEffect(() => {
    let mounted = true;
    firstSessionCheck().then(({ profile: found, error: text }) => {
      if (!mounted) return;
      setProfile(found);
      setError(text);
      setChecking(false);
    });
    return () => {
      mounted = false;
    };
  }, []);

  const runAction = useCallback(
    async (name, ask) => {
      if (actionRunning.current) return;
      actionRunning.current = true;
      setAction(name);
      setError('');
      try {
        const view = await ask();
        setProfile(view?.profile ?? null);
        setError(view?.error ?? '');
        if (name === 'out') setMenuOpen(false);
      } catch (failure) {
        setError(accountErrorText(failure));
        if (name === 'out') setProfile(null);
      } finally {
        actionRunning.current = false;
        setAction(null);
      }
    },
    [],
  );

  if (checking) return <Checking />;
  const account = { profile, menuOpen, setMenuOpen, action, error, runAction, setError };
  // The shell unmounts while signed out, so each sign-in creates it anew.
  if (!profile) return <SignInScreen account={account} pendingPage={pendingPage} />;
  return (
    <AccountContext.Provider value={account}>
      {children}
    </AccountContext.Provider>
  );
}
