import { describe, expect, it } from 'vitest';
import { ASSISTANT_SETTINGS_KEY, assistantDefaults, isValidPort, readStoredAssistant } from './assistant.js';

function storageHolding(text) {
  const items = new Map(text === undefined ? [] : [[ASSISTANT_SETTINGS_KEY, text]]);
  return { getItem: (key) => (items.has(key) ? items.get(key) : null) };
}

describe('stored Assistant settings', () => {
  it.each([
    ['nothing stored', undefined],
    ['text that is not JSON', '{"port":'],
    ['JSON that is not an object', '[1,2]'],
    ['null', 'null'],
  ])('read %s as nothing', (_, text) => {
    expect(readStoredAssistant(storageHolding(text))).toEqual({});
    expect(assistantDefaults(readStoredAssistant(storageHolding(text)))).toEqual({
      port: 6501,
      autoStart: true,
      allowLan: true,
      acceptMarginClipping: false,
      presetIds: [],
    });
  });

  it.each([
    [{ port: 0 }, 'port', 6501],
    [{ port: 7000 }, 'port', 7000],
    [{ autoStart: 'no' }, 'autoStart', true],
    [{ autoStart: false }, 'autoStart', false],
    [{ allowLan: 0 }, 'allowLan', true],
    [{ allowLan: false }, 'allowLan', false],
    [{ acceptMarginClipping: 'true' }, 'acceptMarginClipping', false],
    [{ acceptMarginClipping: true }, 'acceptMarginClipping', true],
    [{ presetIds: 'p1' }, 'presetIds', []],
    [{ presetIds: ['p1', 'gone'] }, 'presetIds', ['p1', 'gone']],
  ])('%j gives %s %j', (stored, field, value) => {
    const text = JSON.stringify(stored);
    expect(assistantDefaults(readStoredAssistant(storageHolding(text)))[field]).toEqual(value);
  });
});

describe('Assistant port', () => {
  it.each([
    [1023, false],
    [1024, true],
    [6501, true],
    [65535, true],
    [65536, false],
    [6501.5, false],
    [0, false],
    [Number.NaN, false],
  ])('%s is valid: %s', (port, valid) => {
    expect(isValidPort(port)).toBe(valid);
  });
});
