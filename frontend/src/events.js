// The Events workspace's rules and texts: event dates and search, the catalog's pace, attempt
// labels and the items each view shows.

export const EVENT_SOURCE = 'corvanta';
export const MAX_EVENTS = 20;
export const STATE_POLL_MS = 1000;
export const HISTORY_POLL_MS = 5000;
export const VIEWS = ['monitor', 'sheets', 'queue', 'history'];
export const CONNECT_FAILURE = 'Could not connect.';
export const STRIP_MESSAGE = 'Ready event sheet. Browsing does not print it.';
export const MARKED_SENT_MESSAGE = 'This sheet is marked sent in CORVANTA. You can deliberately print another copy.';

const DATE_FORMAT = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric', timeZone: 'UTC' });

export function eventDateText(date) {
  const time = typeof date === 'string' && date !== '' ? new Date(date).getTime() : NaN;
  return Number.isNaN(time) ? 'Date not set' : DATE_FORMAT.format(time);
}

// The raw date is searched, not the written one.
export function eventMatches(event, search) {
  const text = `${event.name ?? ''} ${event.date ?? ''}`.toLowerCase();
  return text.includes(search.toLowerCase());
}

export function catalogIntervalMs(selectedCount) {
  return Math.max(20000, 2500 * selectedCount);
}

const ATTEMPT_LABELS = {
  queued: 'Queued',
  submitted: 'Sent to printer',
  simulated: 'Download checked',
  submitting: 'Sending',
  skipped: 'Excluded',
  failed: 'Needs review',
  uncertain: 'Needs review',
};

export function attemptStatusLabel(status) {
  return Object.hasOwn(ATTEMPT_LABELS, status) ? ATTEMPT_LABELS[status] : status;
}

export function eventsErrorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string' && error.message) return error.message;
  return CONNECT_FAILURE;
}

export function copiesText(count) {
  return `${count} ${count === 1 ? 'copy' : 'copies'}`;
}

export function pagesText(count) {
  return `${count} ${count === 1 ? 'page' : 'pages'}`;
}

export function eventName(events, id) {
  return events.find((event) => event.id === id)?.name ?? id;
}

// The same ids in the same order keep the selection as it is, so nothing keyed on it starts over.
export function sameSelection(a, b) {
  return a.length === b.length && a.every((id, index) => id === b[index]);
}

export function toggledSelection(selected, id) {
  if (selected.includes(id)) return selected.filter((entry) => entry !== id);
  return selected.length >= MAX_EVENTS ? selected : [...selected, id];
}

function belongs(item, selected, filter) {
  return selected.includes(item.eventId) && (filter === 'all' || filter === item.eventId);
}

const WAITING = ['queued', 'submitting'];

export function queueItems(view, events, selected, filter) {
  return (view.items ?? [])
    .filter((item) => belongs(item, selected, filter) && WAITING.includes(item.status))
    .map((item) => ({ ...item, eventName: eventName(events, item.eventId) }));
}

export function historyItems(history, events, selected, filter) {
  return history
    .filter((attempt) => belongs(attempt, selected, filter))
    .map((attempt) => ({
      key: attempt.id,
      sourceKey: attempt.sourceKey,
      eventId: attempt.eventId,
      eventName: eventName(events, attempt.eventId),
      sheet: { ...attempt.sheet, copies: attempt.copies },
      status: attempt.status,
      message: attempt.message,
      presetName: attempt.presetName,
      printerName: attempt.printerName,
    }));
}

export function needReviewCount(items) {
  return items.filter((item) => item.status === 'failed' || item.status === 'uncertain').length;
}

function catalogItem(entry, events, message) {
  return {
    key: `catalog-${entry.eventId}-${entry.sheet?.id}`,
    eventId: entry.eventId,
    eventName: eventName(events, entry.eventId),
    sheet: entry.sheet,
    status: 'catalog',
    markedSent: entry.markedSent,
    message,
  };
}

export function sheetItems(catalog, events, selected, filter) {
  return catalog
    .filter((entry) => belongs(entry, selected, filter))
    .map((entry) => catalogItem(entry, events, entry.markedSent === true ? MARKED_SENT_MESSAGE : STRIP_MESSAGE));
}

// The Monitoring strip ignores the filter and never shows the marked-sent message.
export function stripItems(catalog, events) {
  return catalog.slice(0, 4).map((entry) => catalogItem(entry, events, STRIP_MESSAGE));
}

export function waitingCount(view, eventId) {
  return (view.items ?? []).filter((item) => item.eventId === eventId && WAITING.includes(item.status)).length;
}

// What drops the size check: the source, the selection and the rotation's preset records, so a
// change to a rotation preset's saved settings drops it too.
export function sizeCheckKey(source, selected, rotationPresets) {
  return JSON.stringify([source, selected, rotationPresets]);
}

export function rotationIds(primary, extras) {
  return [primary, ...extras].filter((id) => id);
}

// The state poll's view, taken over when it runs, or once per source when it names an event.
export function adoptedConfiguration(view, source, adopted) {
  if (!view.running && !(view.eventId && !adopted.has(source))) return null;
  const ids = Array.isArray(view.eventIds) && view.eventIds.length ? view.eventIds : view.eventId ? [view.eventId] : [];
  const primary = view.presetId ?? null;
  return {
    selected: ids,
    primary,
    extras: (view.presetIds ?? []).filter((id) => id !== primary),
    downloadOnly: Boolean(view.simulate),
  };
}

export function previewDetail(item, catalog) {
  const copies = item.sheet?.copies || 1;
  return [
    item.eventName,
    catalog ? 'Event sheet' : attemptStatusLabel(item.status),
    copiesText(copies),
    item.presetName,
    item.printerName,
  ]
    .filter((part) => part)
    .join(' · ');
}
