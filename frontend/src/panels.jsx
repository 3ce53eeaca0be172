// The Events tab, not in this front end yet: it shows its heading and what it shows when its
// back end fails.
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
