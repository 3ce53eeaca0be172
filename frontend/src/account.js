// The account screens' rules: how an account error shows on the sign-in screen, and where the
// menu keys move the focus.
export const ACCOUNT_FALLBACK = 'Account access could not be completed. Please try again.';
const SIGN_IN_ENDED = 'Your sign-in session ended. Click the button above to continue.';

export function accountErrorText(failure) {
  return typeof failure === 'string' ? failure : ACCOUNT_FALLBACK;
}

// { kind: 'hint' | 'error', text } or null when nothing shows.
export function signInMessage(text) {
  if (!text) return null;
  if (/sign-in timed out/i.test(text)) return { kind: 'hint', text: SIGN_IN_ENDED };
  if (/sign-in cancel(?:led|ed)/i.test(text)) return null;
  return { kind: 'error', text };
}

// The index of the item a key moves to, or null for a key the menu leaves alone.
export function menuKeyTarget(key, current, count) {
  if (count === 0) return null;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  if (key === 'ArrowDown') return (current + 1 + count) % count;
  if (key === 'ArrowUp') return (current - 1 + count) % count;
  return null;
}

export const MENU_KEYS = new Set(['ArrowDown', 'ArrowUp', 'Home', 'End']);
