// The Events tab: choose events and a printer rotation, check the first sheets, start and stop
// watching, and browse the sheets, the queue and this computer's print history. Mounted once by
// the shell, so its timers run whichever tab is shown.
import { useCallback, useRef, useState } from 'react';
import * as api from './api.js';
import { EventsGallery } from './EventsGallery.jsx';
import { EventsMonitor } from './EventsMonitor.jsx';
import {
  adoptedConfiguration,
  EVENT_SOURCE,
  eventsErrorText,
  queueItems,
  rotationIds,
  sameSelection,
  VIEWS,
} from './events.js';
import { useCatalog, useEventList, useHistory, useSizeCheck, useWatcherPoll } from './eventsPolling.js';
import { SheetPreviewDialog, SheetPrintDialog } from './SheetDialogs.jsx';
import { ErrorLine } from './widgets.jsx';
import './events.css';

const VIEW_TABS = [
  ['monitor', 'Monitoring'],
  ['sheets', 'Event sheets'],
  ['queue', 'Queue'],
  ['history', 'Print history'],
];

function viewForKey(view, key) {
  const at = VIEWS.indexOf(view);
  if (key === 'ArrowRight') return VIEWS[(at + 1) % VIEWS.length];
  if (key === 'ArrowLeft') return VIEWS[(at + VIEWS.length - 1) % VIEWS.length];
  if (key === 'Home') return VIEWS[0];
  if (key === 'End') return VIEWS[VIEWS.length - 1];
  return null;
}

function statePill(view) {
  if (!view.running) return 'Stopped';
  return view.simulate ? 'Download check active' : 'Monitoring & printing';
}

function ViewTabs({ view, queueCount, onSelect }) {
  const buttons = useRef({});
  const onKeyDown = (event) => {
    const target = viewForKey(view, event.key);
    if (!target) return;
    event.preventDefault();
    onSelect(target);
    buttons.current[target]?.focus();
  };
  return (
    <div className="cv-event-top-tabs" role="tablist" aria-label="Event workspace views">
      {VIEW_TABS.map(([id, label]) => (
        <button
          key={id}
          ref={(element) => {
            buttons.current[id] = element;
          }}
          type="button"
          role="tab"
          id={`event-view-${id}`}
          data-view={id}
          aria-selected={view === id ? 'true' : 'false'}
          aria-controls="event-view-panel"
          tabIndex={view === id ? 0 : -1}
          onClick={() => onSelect(id)}
          onKeyDown={onKeyDown}
        >
          {label}
          {id === 'queue' ? <span className="cv-tab-count">{queueCount}</span> : null}
        </button>
      ))}
    </div>
  );
}

export function EventsWorkspace({ presets, onState, onManage }) {
  const source = EVENT_SOURCE;
  const [selected, setSelected] = useState([]);
  const [focused, setFocused] = useState(null);
  const [filter, setFilter] = useState('all');
  const [search, setSearch] = useState('');
  const [primary, setPrimary] = useState(null);
  const [extras, setExtras] = useState([]);
  const [downloadOnly, setDownloadOnly] = useState(false);
  const [includeExisting, setIncludeExisting] = useState(false);
  const [watcher, setWatcher] = useState({ running: false, items: [] });
  const [busy, setBusy] = useState(false);
  const busyMark = useRef(false);
  const [view, setView] = useState('monitor');
  const [chooserOpen, setChooserOpen] = useState(false);
  const [optionsOpen, setOptionsOpen] = useState(false);
  const [workspaceError, setWorkspaceError] = useState('');
  const [stateError, setStateError] = useState('');
  const [previewData, setPreviewData] = useState(null);
  const [printTarget, setPrintTarget] = useState(null);
  const adopted = useRef(new Set());

  const select = useCallback((ids) => {
    setSelected((current) => (sameSelection(current, ids) ? current : ids));
    setFocused(ids[0] ?? null);
    setFilter((current) => (current === 'all' || ids.includes(current) ? current : 'all'));
  }, []);

  const list = useEventList({
    source,
    onLoaded: (loaded) => {
      setFocused((current) => (loaded.some((event) => event.id === current) ? current : null));
      setWorkspaceError('');
    },
    onFailure: setWorkspaceError,
  });
  const { events } = list;

  const takeView = (answer) => {
    setWatcher(answer);
    setStateError('');
    onState?.(answer);
    const taken = adoptedConfiguration(answer, source, adopted.current);
    if (!taken) return;
    adopted.current.add(source);
    select(taken.selected);
    setPrimary(taken.primary);
    setExtras((current) => (sameSelection(current, taken.extras) ? current : taken.extras));
    setDownloadOnly(taken.downloadOnly);
  };
  const afterNextPoll = useWatcherPoll({ source, simulate: downloadOnly, onView: takeView, onError: setStateError });

  const rotation = rotationIds(primary, extras);
  const rotationPresets = rotation.map((id) => presets.find((preset) => preset.id === id)).filter(Boolean);
  const locked = busy || Boolean(watcher.running);

  const catalog = useCatalog({ source, selected, events, active: view === 'monitor' || view === 'sheets' });
  const history = useHistory({ source, active: view === 'history' });
  const sizeCheck = useSizeCheck({
    source,
    selected,
    rotationPresets,
    events,
    onFailure: setWorkspaceError,
    onSuccess: () => setWorkspaceError(''),
  });

  // Busy lasts until a poll asked after the answer has answered, so the button never offers a
  // second start (or stop) before the new state shows.
  const runBusy = async (work) => {
    if (busyMark.current) return;
    busyMark.current = true;
    setBusy(true);
    try {
      await work();
      await afterNextPoll();
    } catch (failure) {
      setWorkspaceError(eventsErrorText(failure));
    } finally {
      busyMark.current = false;
      setBusy(false);
    }
  };
  const start = () =>
    runBusy(async () => {
      const previews = sizeCheck.check?.previews ?? [];
      await api.liveEventsStart({
        eventId: selected[0],
        eventIds: selected,
        presetId: primary,
        presetIds: rotation,
        previewIds: previews.map((preview) => preview.id),
        simulate: downloadOnly,
        includeExisting,
        source,
        allowMarginClipping: sizeCheck.approved && !downloadOnly,
        previewId: previews[0]?.id ?? null,
      });
      setChooserOpen(false);
      setView('monitor');
      setWorkspaceError('');
    });
  const stop = () =>
    runBusy(async () => {
      await api.liveEventsStop();
      setWorkspaceError('');
    });

  const chooseEvents = () => {
    setView('monitor');
    setChooserOpen(true);
  };
  const openPrint = () => {
    setPrintTarget({ sheet: previewData.sheet, eventId: previewData.eventId || focused });
    setPreviewData(null);
  };

  const errorLine = workspaceError || stateError || watcher.error || '';
  const queue = queueItems(watcher, events, selected, filter);
  const ws = {
    source,
    events,
    eventsLoading: list.loading,
    loadEvents: list.load,
    presets,
    selected,
    select,
    focused,
    filter,
    setFilter,
    search,
    setSearch,
    primary,
    rotation,
    rotationPresets,
    setRotation: (ids) => {
      setPrimary(ids[0] ?? null);
      setExtras(ids.slice(1));
    },
    downloadOnly,
    setDownloadOnly,
    includeExisting,
    setIncludeExisting,
    watcher,
    busy,
    locked,
    chooserOpen,
    setChooserOpen,
    optionsOpen,
    setOptionsOpen,
    catalog,
    history,
    sizeCheck,
    queue,
    start,
    stop,
    chooseEvents,
    showView: setView,
    preview: setPreviewData,
    onManage,
  };

  return (
    <div className="live-events-panel cv-event-workspace">
      <div className="live-events-toolbar">
        <div className="cv-workspace-heading">
          <h1>Events</h1>
          <p>New sheets from your selected events share one print queue.</p>
        </div>
        <span className={watcher.running ? 'cv-state-pill is-active' : 'cv-state-pill'}>{statePill(watcher)}</span>
      </div>
      <ErrorLine text={errorLine} />
      <ViewTabs view={view} queueCount={queue.length} onSelect={setView} />
      <div className="cv-event-content" id="event-view-panel" role="tabpanel" aria-labelledby={`event-view-${view}`} tabIndex={0}>
        {view === 'monitor' ? <EventsMonitor ws={ws} /> : <EventsGallery ws={ws} view={view} />}
      </div>
      {previewData ? (
        <SheetPreviewDialog
          data={previewData}
          onClose={() => setPreviewData(null)}
          onPrint={previewData.sheet ? openPrint : null}
          printDisabled={locked}
        />
      ) : null}
      {printTarget ? (
        <SheetPrintDialog
          sheet={printTarget.sheet}
          eventId={printTarget.eventId}
          source={source}
          presets={presets}
          firstPresetId={primary}
          onClose={() => setPrintTarget(null)}
          onHistory={() => {
            setPrintTarget(null);
            setView('history');
          }}
        />
      ) : null}
    </div>
  );
}
