// The Assistant panel's stored settings and the rules its controls follow.
export const ASSISTANT_SETTINGS_KEY = 'corvanta.assistant.v1';
export const DEFAULT_ASSISTANT_PORT = 6501;

// A missing key, text that is not JSON, or JSON that is not an object reads as nothing stored.
export function readStoredAssistant(storage = window.localStorage) {
  try {
    const value = JSON.parse(storage.getItem(ASSISTANT_SETTINGS_KEY) ?? '{}');
    return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

// The panel's starting values: the stored settings with their defaults.
export function assistantDefaults(stored) {
  return {
    port: Number(stored.port) || DEFAULT_ASSISTANT_PORT,
    autoStart: stored.autoStart !== false,
    allowLan: stored.allowLan !== false,
    acceptMarginClipping: stored.acceptMarginClipping === true,
    presetIds: Array.isArray(stored.presetIds) ? stored.presetIds : [],
  };
}

export function shouldAutoStart(stored, status) {
  return !status.running && stored.enabled === true && stored.autoStart === true;
}

export function isValidPort(port) {
  return Number.isInteger(port) && port >= 1024 && port <= 65535;
}

// The text of the QR code and of the code box: the pairing record as it arrived.
export function connectionCode(status) {
  return status.running && status.lan && status.pairing ? JSON.stringify(status.pairing) : '';
}

export function storeStarted(settings, storage = window.localStorage) {
  const { autoStart, port, allowLan, presetIds, acceptMarginClipping } = settings;
  storage.setItem(
    ASSISTANT_SETTINGS_KEY,
    JSON.stringify({ enabled: true, autoStart, port, allowLan, presetIds, acceptMarginClipping }),
  );
}

export function storeStopped(storage = window.localStorage) {
  storage.setItem(ASSISTANT_SETTINGS_KEY, JSON.stringify({ ...readStoredAssistant(storage), enabled: false }));
}
