// The Assistant tab: starts and stops the LAN job receiver, pairs the companion app and lists
// the sheets it sent. Mounted once by the shell, so its poll runs whichever tab is shown.
import { useCallback, useEffect, useRef, useState } from 'react';
import QRCode from 'qrcode';
import * as api from './api.js';
import { errorText } from './rules.js';
import {
  assistantDefaults,
  connectionCode,
  isValidPort,
  readStoredAssistant,
  shouldAutoStart,
  storeStarted,
  storeStopped,
} from './assistant.js';

const POLL_MS = 3000;
const LISTED_JOBS = 20;
const STOPPED = { running: false };

// Once per page load: a remount (StrictMode, a new sign-in) never starts the receiver again.
let autoStartPending = true;

// The QR image of the connection code; the same code polled again keeps its image.
function useQrImage(code, onError) {
  const [image, setImage] = useState('');
  useEffect(() => {
    let current = true;
    setImage('');
    if (code) {
      QRCode.toDataURL(code, { width: 320, margin: 2, errorCorrectionLevel: 'M' }).then(
        (url) => current && setImage(url),
        (error) => current && onError(errorText(error)),
      );
    }
    return () => {
      current = false;
    };
  }, [code, onError]);
  return image;
}

function useAssistantPoll(report, setJobs, setError) {
  // Bumped when a Start or Stop begins and ends: a poll asked before then answers an old state.
  const actionGeneration = useRef(0);

  useEffect(() => {
    let mounted = true;
    let pollRunning = false;
    const poll = async () => {
      if (pollRunning) return;
      pollRunning = true;
      const asked = actionGeneration.current;
      try {
        let status = await api.assistantStatus();
        const stored = readStoredAssistant();
        if (autoStartPending) {
          autoStartPending = false;
          if (shouldAutoStart(stored, status)) {
            const { port, allowLan, presetIds, acceptMarginClipping } = stored;
            status = await api.assistantStart({ port, allowLan, presetIds, acceptMarginClipping });
          }
        }
        const jobs = await api.assistantJobs();
        if (!mounted) return;
        if (asked === actionGeneration.current) report(status);
        setJobs(Array.isArray(jobs) ? jobs : []);
      } catch (error) {
        if (mounted) setError(errorText(error));
      } finally {
        pollRunning = false;
      }
    };
    poll();
    const timer = setInterval(poll, POLL_MS);
    return () => {
      mounted = false;
      clearInterval(timer);
    };
  }, [report, setJobs, setError]);

  return actionGeneration;
}

function CheckRow({ label, checked, disabled, onChange }) {
  return (
    <label className="check-row">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

function PairingBlock({ image, code }) {
  const [showCode, setShowCode] = useState(false);
  return (
    <div className="assistant-pair">
      <img src={image} width={280} height={280} alt="Scan with CORVANTA Booth to connect" />
      <div>
        <h3>Scan from Booth</h3>
        <p>On your iPhone or iPad, open App settings → Print Assistant → Scan QR code.</p>
        <p>
          Keep both devices on the same Wi-Fi network and leave Print open. Internet is not required to transfer
          sheets.
        </p>
        <button type="button" className="button" onClick={() => setShowCode((shown) => !shown)}>
          {showCode ? 'Hide connection code' : 'Show connection code'}
        </button>
        {showCode ? (
          <label className="field">
            <span>Connection code — paste into Booth if you cannot scan</span>
            <textarea readOnly rows={5} value={code} />
          </label>
        ) : null}
      </div>
    </div>
  );
}

function JobsCard({ jobs }) {
  const listed = jobs.slice(0, LISTED_JOBS);
  return (
    <div className="artwork-card">
      <h2>Received sheets</h2>
      {listed.length === 0 ? (
        <p className="muted">No sheets received yet.</p>
      ) : (
        <table className="assistant-jobs">
          <thead>
            <tr>
              <th>Received</th>
              <th>Preset</th>
              <th>Status</th>
              <th>Details</th>
            </tr>
          </thead>
          <tbody>
            {listed.map((job) => (
              <tr key={job.id}>
                <td>{new Date(job.createdAt).toLocaleTimeString()}</td>
                <td>{job.presetName || job.presetId}</td>
                <td>{job.status}</td>
                <td>{job.message}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function AssistantPanel({ hidden, presets = [], onState }) {
  const [initial] = useState(() => assistantDefaults(readStoredAssistant()));
  const [status, setStatus] = useState(STOPPED);
  const [port, setPort] = useState(initial.port);
  const [allowLan, setAllowLan] = useState(initial.allowLan);
  const [acceptMarginClipping, setAcceptMarginClipping] = useState(initial.acceptMarginClipping);
  const [autoStart, setAutoStart] = useState(initial.autoStart);
  const [presetIds, setPresetIds] = useState(initial.presetIds);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [jobs, setJobs] = useState([]);
  const [pairingKey, setPairingKey] = useState(0);
  const onStateRef = useRef(onState);
  onStateRef.current = onState;

  const report = useCallback((next) => {
    setStatus(next);
    onStateRef.current?.(next);
  }, []);
  const actionGeneration = useAssistantPoll(report, setJobs, setError);
  const code = connectionCode(status);
  const qrImage = useQrImage(code, setError);

  const running = Boolean(status.running);
  const locked = running || busy;
  const readyPresets = presets.filter((preset) => preset.settingsReady);
  const canStart = !busy && presetIds.length > 0 && isValidPort(port);

  const runAction = async (action) => {
    actionGeneration.current += 1;
    setBusy(true);
    try {
      await action();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      actionGeneration.current += 1;
      setBusy(false);
    }
  };

  const start = () => {
    setError('');
    return runAction(async () => {
      const answer = await api.assistantStart({ port, allowLan, presetIds, acceptMarginClipping });
      report(answer);
      storeStarted({ autoStart, port, allowLan, presetIds, acceptMarginClipping });
      setPairingKey((key) => key + 1);
    });
  };

  const stop = () =>
    runAction(async () => {
      await api.assistantStop();
      storeStopped();
      report(STOPPED);
      setPairingKey((key) => key + 1);
    });

  const togglePreset = (id, ticked) =>
    setPresetIds((ids) => (ticked ? [...ids.filter((other) => other !== id), id] : ids.filter((other) => other !== id)));
  const presetTicked = (id) => (running ? status.allowedPresetIds ?? [] : presetIds).includes(id);

  return (
    <section id="panel-assistant" role="tabpanel" hidden={hidden}>
      <div className="assistant-panel">
        <h1>Print Assistant</h1>
        <p className="muted">
          Connect Booth on iPhone or iPad. Ready photo strips and magnet sheets print automatically using the presets you
          allow here.
        </p>
        <div className="artwork-card">
          <h2>{running ? 'Ready to receive' : 'Connect your booth'}</h2>
          <label className="field" htmlFor="assistant-port">
            <span>Port</span>
            <input
              id="assistant-port"
              type="number"
              min={1024}
              max={65535}
              value={running ? status.port : port}
              disabled={locked}
              onChange={(event) => setPort(event.target.value === '' ? 0 : Number(event.target.value))}
            />
          </label>
          <CheckRow label="Start Assistant when Print opens" checked={autoStart} disabled={locked} onChange={setAutoStart} />
          <CheckRow
            label="Allow devices on this Wi-Fi network"
            checked={running ? Boolean(status.lan) : allowLan}
            disabled={locked}
            onChange={setAllowLan}
          />
          <CheckRow
            label="Keep actual size and allow clipping at unprintable paper edges"
            checked={running ? Boolean(status.acceptMarginClipping) : acceptMarginClipping}
            disabled={locked}
            onChange={setAcceptMarginClipping}
          />
          <h3>Printer presets available to Booth</h3>
          {readyPresets.length === 0 ? (
            <p className="muted">Create and configure a printer preset first.</p>
          ) : (
            readyPresets.map((preset) => (
              <CheckRow
                key={preset.id}
                label={`${preset.name} · ${preset.printerName}`}
                checked={presetTicked(preset.id)}
                disabled={locked}
                onChange={(ticked) => togglePreset(preset.id, ticked)}
              />
            ))
          )}
          {running ? <p>Encrypted connection · {status.pairing?.url}</p> : null}
          {running && status.lan && qrImage ? <PairingBlock key={pairingKey} image={qrImage} code={code} /> : null}
          <div className="library-buttons">
            {running ? (
              <button type="button" className="button" disabled={busy} onClick={stop}>
                Stop Assistant
              </button>
            ) : (
              <button type="button" className="button primary" disabled={!canStart} onClick={start}>
                Start Assistant
              </button>
            )}
          </div>
          <p className="field-note">
            The iPhone creates each sheet; Print uses the saved driver settings. Files are saved before acknowledgement.
            Repeated job IDs never automatically print twice. “Submitted” means accepted by the computer print queue.
          </p>
          {error ? (
            <p className="inline-error" role="alert">
              {error}
            </p>
          ) : null}
        </div>
        <JobsCard jobs={jobs} />
      </div>
    </section>
  );
}
