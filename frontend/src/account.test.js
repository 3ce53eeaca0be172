import { describe, expect, it } from 'vitest';
import { menuKeyTarget, signInMessage } from './account.js';

describe('sign-in message', () => {
  it.each([
    ['', null],
    [null, null],
    ['Sign-in timed out. Start again.', { kind: 'hint', text: 'Your sign-in session ended. Click the button above to continue.' }],
    ['SIGN-IN TIMED OUT', { kind: 'hint', text: 'Your sign-in session ended. Click the button above to continue.' }],
    ['Sign-in cancelled.', null],
    ['sign-in canceled', null],
    ['Sign-in cancelling', { kind: 'error', text: 'Sign-in cancelling' }],
    ['Sign-in was not approved. You can try again.', { kind: 'error', text: 'Sign-in was not approved. You can try again.' }],
    ['<img src=x onerror=alert(1)>', { kind: 'error', text: '<img src=x onerror=alert(1)>' }],
  ])('%j', (text, expected) => {
    expect(signInMessage(text)).toEqual(expected);
  });
});

describe('account menu keys', () => {
  it.each([
    ['ArrowDown', -1, 0],
    ['ArrowDown', 0, 1],
    ['ArrowDown', 1, 0],
    ['ArrowUp', -1, 0],
    ['ArrowUp', 0, 1],
    ['ArrowUp', 1, 0],
    ['Home', 1, 0],
    ['End', 0, 1],
    ['Tab', 0, null],
    ['Enter', 0, null],
  ])('%s from %i of two goes to %j', (key, current, target) => {
    expect(menuKeyTarget(key, current, 2)).toBe(target);
  });

  it('moves nothing while every item is disabled', () => {
    expect(menuKeyTarget('ArrowDown', -1, 0)).toBeNull();
  });
});
