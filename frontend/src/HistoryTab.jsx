// The History tab: the job history and the hot folder's activity, newest first.
import { OS_NAME } from './platform.js';
import { jobStatusLabel, newestFirst } from './rules.js';

export function historyEntries(jobs, activity) {
  return [
    ...jobs.map((job) => ({ ...job, mode: job.source === 'assistant' ? 'Assistant' : 'Manual' })),
    ...(activity ?? []).map((entry) => ({ ...entry, mode: 'Automated' })),
  ];
}

function timeText(createdAt, withDates) {
  if (typeof createdAt !== 'number') return '';
  const date = new Date(createdAt);
  if (Number.isNaN(date.getTime())) return '';
  return withDates
    ? date.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' })
    : date.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
}

export function HistoryList({ entries, emptyText = 'No files sent yet.', withDates = false }) {
  if (!entries.length) return <p className="muted empty-activity">{emptyText}</p>;
  return (
    <div className="history-list">
      {newestFirst(entries).map((entry) => {
        const copies = entry.copies || 1;
        return (
          <article className="history-item" key={`${entry.mode}-${entry.id}`}>
            <div className="history-row">
              <strong>{entry.fileName}</strong>
              <span className={`status-tag ${entry.status}`}>{jobStatusLabel(entry.status)}</span>
            </div>
            <p className="muted">
              {entry.mode ? `${entry.mode} · ` : ''}
              {entry.printerName ? `${entry.printerName} · ` : ''}
              {entry.presetName ? `${entry.presetName} · ` : ''}
              {timeText(entry.createdAt, withDates)}
            </p>
            {entry.printerName ? (
              <p className="muted" title={entry.filePath ?? undefined}>
                {`${copies} ${copies === 1 ? 'copy' : 'copies'}${entry.filePath ? ` · ${entry.filePath}` : ''}`}
              </p>
            ) : null}
            {entry.message ? <p className="history-message">{entry.message}</p> : null}
          </article>
        );
      })}
    </div>
  );
}

export function HistoryPanel({ jobs, activity, hidden }) {
  return (
    <section id="panel-history" role="tabpanel" aria-labelledby="tab-history" hidden={hidden}>
      <div className="section-title">
        <h1>Print history</h1>
        <p>Recent manual and automated jobs.</p>
      </div>
      <div className="panel history-panel">
        <HistoryList entries={historyEntries(jobs, activity)} withDates />
      </div>
      <p className="completion-note">{`Sent means ${OS_NAME} accepted the job; paper output is not confirmed.`}</p>
    </section>
  );
}
