// The tabs whose subsystems are not in this front end yet: each shows its heading and what it
// shows when its back end fails.
import { useEffect, useRef, useState } from 'react';
import { invoke } from './ipc.js';
import { errorText } from './rules.js';

// Asked once when the shell mounts; the first failure is the panel's error line.
function useFirstFailure(calls, onAnswers) {
  const [error, setError] = useState('');
  const report = useRef(onAnswers);
  report.current = onAnswers;
  useEffect(() => {
    let mounted = true;
    Promise.allSettled(calls.map(([name, args]) => invoke(name, args))).then((settled) => {
      if (!mounted) return;
      const failed = settled.find((outcome) => outcome.status === 'rejected');
      if (failed) setError(errorText(failed.reason));
      else report.current?.(settled.map((outcome) => outcome.value));
    });
    return () => {
      mounted = false;
    };
    // Asked once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return error;
}

const EVENT_CALLS = [
  ['live_events_list', { source: 'corvanta' }],
  ['live_events_state', { source: 'corvanta', simulate: false }],
];

export function EventsPanel({ hidden, onState }) {
  const error = useFirstFailure(EVENT_CALLS, (answers) => onState(answers[1]));
  return (
    <section id="panel-events" role="tabpanel" aria-labelledby="tab-events" hidden={hidden}>
      <div className="live-events-panel cv-event-workspace">
        <div className="live-events-toolbar">
          <div className="cv-workspace-heading">
            <h1>Events</h1>
            <p>New sheets from your selected events share one print queue.</p>
          </div>
          <span className="cv-state-pill">Stopped</span>
        </div>
        {error ? (
          <p className="notice error" role="alert">
            {error}
          </p>
        ) : null}
      </div>
    </section>
  );
}

const ASSISTANT_CALLS = [['assistant_status', {}]];

export function AssistantPanel({ hidden, onState }) {
  const error = useFirstFailure(ASSISTANT_CALLS, (answers) => onState(answers[0]));
  return (
    <section id="panel-assistant" role="tabpanel" hidden={hidden}>
      <div className="assistant-panel">
        <h1>Print Assistant</h1>
        <p className="muted">
          Connect Booth on iPhone or iPad. Ready photo strips and magnet sheets print automatically using the presets you
          allow here.
        </p>
        {error ? (
          <p className="inline-error" role="alert">
            {error}
          </p>
        ) : null}
      </div>
    </section>
  );
}
