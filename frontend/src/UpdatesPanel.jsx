// The self-update state: the panel in the Settings dialog and the badge in the header. Both only
// poll `update_status`; the update work is the back end's.
import { useState } from 'react';
import * as api from './api.js';
import { usePolledAnswer } from './polling.js';
import { errorText } from './rules.js';
import {
  canCheckForUpdates,
  canInstallUpdate,
  showsUpdateBadge,
  updateBadgeTooltip,
  updateProgress,
  updateStatusLine,
} from './updates.js';

const POLL_MS = 2000;

// Asked at once and every 2 s while the owner is shown; a failed call keeps the last status.
export function useUpdateStatus() {
  return usePolledAnswer(api.updateStatus, POLL_MS);
}

export function UpdateBadge({ onOpen }) {
  const status = useUpdateStatus();
  if (!showsUpdateBadge(status)) return null;
  return (
    <button
      type="button"
      className="button mini cv-update-badge"
      aria-label={`Update available: version ${status.version}`}
      title={updateBadgeTooltip(status)}
      onClick={onOpen}
    >
      <span className="cv-update-dot" aria-hidden="true" />
      Update available
    </button>
  );
}

function useAutomaticSwitch(status) {
  const [pending, setPending] = useState(null);
  const [lastAutomatic, setLastAutomatic] = useState(undefined);
  if (status && status.automatic !== lastAutomatic) {
    setLastAutomatic(status.automatic);
    setPending(status.automatic);
  }
  return [pending, setPending];
}

export function UpdatesPanel() {
  const status = useUpdateStatus();
  const [pending, setPending] = useAutomaticSwitch(status);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  if (!status?.enabled) return null;

  const run = async (ask, onFailure) => {
    if (busy) return;
    setBusy(true);
    setError('');
    try {
      await ask();
    } catch (failure) {
      onFailure?.();
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  const changeAutomatic = (automatic) => {
    setPending(automatic);
    run(() => api.updatePreferences(automatic), () => setPending(status.automatic));
  };
  const progress = updateProgress(status);

  return (
    <section className="cv-updates" aria-label="Application updates">
      <h2>App updates</h2>
      <label className="cv-check-row">
        <input
          type="checkbox"
          checked={pending ?? status.automatic}
          disabled={busy}
          onChange={(event) => changeAutomatic(event.target.checked)}
        />
        <span>
          Keep Print up to date
          <small>
            Check at launch and every 30 minutes. Download signed updates in the background and install when you close
            Print after stopping monitoring.
          </small>
        </span>
      </label>
      <p role="status">{updateStatusLine(status)}</p>
      {progress ? (
        <progress aria-label="Update download" max={progress.max} {...(progress.value === null ? {} : { value: progress.value })} />
      ) : null}
      <div className="cv-update-actions">
        <button type="button" className="button" disabled={busy || !canCheckForUpdates(status)} onClick={() => run(api.updateCheck)}>
          Check for updates
        </button>
        {canInstallUpdate(status) ? (
          <button type="button" className="button primary" disabled={busy} onClick={() => run(api.updateInstall)}>
            Restart &amp; update
          </button>
        ) : null}
      </div>
      {error ? (
        <p className="notice error" role="alert">
          {error}
        </p>
      ) : null}
      <p className="field-note">
        Your events, presets and print history stay on this computer. Print never restarts automatically during an event.
      </p>
    </section>
  );
}
