// The gallery views of the Events workspace: the ready sheets, the shared queue and the print history.
import { eventName, historyItems, needReviewCount, sheetItems } from './events.js';
import { ErrorLine } from './widgets.jsx';
import { SheetTile } from './SheetTile.jsx';

const GALLERIES = {
  sheets: {
    label: 'Event sheets',
    title: 'Event sheets',
    description: 'Ready sheets from your selected events, including sheets already sent. Each sheet appears once.',
    footnote: 'Viewing sheets never marks them printed. Open a sheet to choose a preset and print copies.',
  },
  queue: {
    label: 'Event queue',
    title: 'Print queue',
    description: 'Sheets waiting for automatic processing.',
  },
  history: {
    label: 'Print history',
    title: 'Print history',
    description: 'Each print submission is a separate record. Reprinting a sheet adds another entry.',
  },
};
const ATTEMPTS_FOOTNOTE =
  'Up to 200 recent print attempts on this computer. “Sent to printer” confirms submission; check your printer for finished output.';

function galleryItems(ws, view) {
  if (view === 'sheets') return sheetItems(ws.catalog.catalog, ws.events, ws.selected, ws.filter);
  if (view === 'history') return historyItems(ws.history.history, ws.events, ws.selected, ws.filter);
  return ws.queue;
}

function emptyLines(ws, view) {
  if (view === 'sheets') {
    return [
      ws.catalog.loading ? 'Loading event sheets…' : 'No ready sheets in these events',
      'Sheets are loaded from CORVANTA independently of print history.',
    ];
  }
  if (view === 'queue') {
    return ws.watcher.running
      ? ['Waiting for the next sheet', 'New ready sheets will appear here automatically.']
      : ['No sheets in the queue', 'Start monitoring to receive and print new sheets.'];
  }
  return ['No print submissions on this computer', 'Printing or reprinting a sheet creates a history entry. Browsing sheets does not.'];
}

function EmptyGallery({ ws, view }) {
  const none = ws.selected.length === 0;
  const [bold, paragraph] = emptyLines(ws, view);
  return (
    <div className="cv-sheet-empty">
      <span aria-hidden="true">{view === 'queue' ? '▧' : '◷'}</span>
      <strong>{none ? 'Choose events' : bold}</strong>
      <p>{paragraph}</p>
      {none ? (
        <button type="button" className="button" onClick={ws.chooseEvents}>
          Choose events
        </button>
      ) : null}
    </div>
  );
}

function EventFilter({ ws }) {
  const option = (value, label) => (
    <button key={value} type="button" aria-pressed={ws.filter === value ? 'true' : 'false'} onClick={() => ws.setFilter(value)}>
      {label}
    </button>
  );
  return (
    <div className="cv-event-filter" role="group" aria-label="Filter by event">
      {option('all', 'All events')}
      {ws.selected.map((id) => option(id, eventName(ws.events, id)))}
    </div>
  );
}

function selectionLine(count) {
  if (count === 0) return 'Choose events in Monitoring to see their sheets.';
  return `${count} selected ${count === 1 ? 'event' : 'events'}`;
}

export function EventsGallery({ ws, view }) {
  const gallery = GALLERIES[view];
  const items = galleryItems(ws, view);
  const review = view === 'history' ? needReviewCount(items) : 0;
  const error = view === 'sheets' ? ws.catalog.error : view === 'history' ? ws.history.error : '';
  const catalog = view === 'sheets';
  const simulate = view === 'history' ? false : ws.downloadOnly;
  return (
    <section className="cv-sheet-gallery" aria-label={gallery.label}>
      <header>
        <div>
          <h2>{gallery.title}</h2>
          <p>{selectionLine(ws.selected.length)}</p>
          <p className="muted">{gallery.description}</p>
        </div>
        <div className="cv-gallery-actions">
          {view === 'sheets' ? (
            <button
              type="button"
              className="link"
              disabled={ws.catalog.loading || ws.selected.length === 0}
              onClick={ws.catalog.load}
            >
              {ws.catalog.loading ? 'Loading…' : 'Refresh sheets'}
            </button>
          ) : null}
          {review >= 1 ? <span className="status-tag failed">{`${review} need review`}</span> : null}
          <button type="button" className="link" disabled={ws.locked} onClick={ws.chooseEvents}>
            Change events
          </button>
        </div>
      </header>
      {ws.selected.length > 1 ? <EventFilter ws={ws} /> : null}
      <ErrorLine text={error} />
      {items.length ? (
        <div className="cv-sheet-grid">
          {items.map((item) => (
            <SheetTile
              key={`${view}|${ws.source}|${ws.downloadOnly}|${item.key}`}
              item={item}
              catalog={catalog}
              source={ws.source}
              simulate={simulate}
              onPreview={ws.preview}
            />
          ))}
        </div>
      ) : (
        <EmptyGallery ws={ws} view={view} />
      )}
      <p className="cv-events-footnote">{catalog ? gallery.footnote : ATTEMPTS_FOOTNOTE}</p>
    </section>
  );
}
