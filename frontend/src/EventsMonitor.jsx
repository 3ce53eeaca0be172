// The Monitoring view: the event source with its chooser, sheet strip and size check, and the rail
// with the printer rotation, the start button and the options.
import { eventDateText, eventMatches, eventName, MAX_EVENTS, pagesText, stripItems, toggledSelection, waitingCount } from './events.js';
import { PresetPicker } from './PresetPicker.jsx';
import { SheetTile } from './SheetTile.jsx';
import { useUnits } from './units.jsx';
import { ChoiceCard, ErrorLine } from './widgets.jsx';

function triggerLine(ws) {
  if (ws.selected.length === 1) return eventName(ws.events, ws.selected[0]);
  if (ws.selected.length > 1) return `${ws.selected.length} events selected`;
  return 'Choose events';
}

function EventChooser({ ws }) {
  const matching = ws.events.filter((event) => eventMatches(event, ws.search));
  const full = ws.selected.length >= MAX_EVENTS;
  let choices;
  if (ws.eventsLoading) choices = 'Loading your events…';
  else if (matching.length) {
    choices = matching.map((event) => {
      const chosen = ws.selected.includes(event.id);
      return (
        <ChoiceCard
          key={event.id}
          title={event.name}
          description={eventDateText(event.date)}
          selected={chosen}
          disabled={ws.locked || (!chosen && full)}
          onClick={() => ws.select(toggledSelection(ws.selected, event.id))}
        />
      );
    });
  } else {
    choices = (
      <p className="cv-drawer-empty">
        {ws.events.length ? 'No matching events. Try another name.' : 'Create an event in CORVANTA, then refresh this list.'}
      </p>
    );
  }
  return (
    <div className="cv-choice-drawer">
      <div className="cv-drawer-heading">
        <span>{`Choose events · ${ws.selected.length}/${MAX_EVENTS}`}</span>
        <button type="button" className="link" disabled={ws.locked || ws.eventsLoading} onClick={ws.loadEvents}>
          {ws.eventsLoading ? 'Loading…' : 'Refresh events'}
        </button>
      </div>
      <input
        className="cv-search"
        type="search"
        aria-label="Search events"
        placeholder="Search by name or date"
        value={ws.search}
        onChange={(event) => ws.setSearch(event.target.value)}
      />
      <div className="cv-event-choices" role="group" aria-label="Events" aria-busy={ws.eventsLoading ? 'true' : 'false'}>
        {choices}
      </div>
      <button type="button" className="button" onClick={() => ws.setChooserOpen(false)}>
        Done choosing events
      </button>
    </div>
  );
}

function selectedStatus(ws, eventId) {
  const state = (ws.watcher.eventStates ?? []).find((entry) => entry.eventId === eventId);
  if (state?.error) return <small role="status">{state.error}</small>;
  if (!ws.watcher.running) return <small>Ready to monitor</small>;
  if (!state?.lastCheckedAt) return <small>Connecting…</small>;
  return <small>{`${waitingCount(ws.watcher, eventId)} queued · Monitoring`}</small>;
}

function SelectedEvents({ ws }) {
  return (
    <ul className="cv-selected-events" aria-label="Selected events">
      {ws.selected.map((id) => {
        const name = eventName(ws.events, id);
        return (
          <li key={id}>
            <span>
              <strong>{name}</strong>
              {selectedStatus(ws, id)}
            </span>
            {!ws.locked ? (
              <button
                type="button"
                className="cv-setup-remove"
                aria-label={`Remove event ${name}`}
                onClick={() => ws.select(toggledSelection(ws.selected, id))}
              >
                ×
              </button>
            ) : null}
          </li>
        );
      })}
    </ul>
  );
}

function SheetStrip({ ws }) {
  const { catalog } = ws;
  const items = stripItems(catalog.catalog, ws.events);
  const any = ws.selected.length > 0;
  let idle = 'Choose events';
  if (any) idle = catalog.loading ? 'Loading sheets…' : 'Waiting for the first sheet';
  return (
    <>
      <div className="cv-source-subheading">
        <h3>Event sheets</h3>
        <button type="button" className="link" disabled={!any} onClick={() => ws.showView('sheets')}>
          View all sheets
        </button>
      </div>
      <ErrorLine text={catalog.error} />
      {items.length ? (
        <div className="cv-sheet-grid">
          {items.map((item) => (
            <SheetTile
              key={`${item.eventId}|${item.sheet?.id}`}
              item={item}
              catalog
              source={ws.source}
              simulate={false}
              onPreview={ws.preview}
            />
          ))}
        </div>
      ) : (
        <div className="cv-folder-idle">
          <strong>{idle}</strong>
          <span>Ready sheets appear here independently of print history.</span>
        </div>
      )}
    </>
  );
}

function proofStatus(document) {
  if (document?.fits !== true) return 'Paper size does not fit';
  if (document?.requiresClipping === true) return 'Review clipped edges';
  return 'Fits printable area';
}

function GroupPreviews({ previews, onPreview }) {
  return (
    <div className="cv-group-previews">
      {previews.map((preview) => (
        <button
          key={`${preview.eventId}|${preview.presetName}|${preview.id}`}
          type="button"
          className="cv-group-proof"
          onClick={() => onPreview({ title: preview.presetName, detail: preview.printerName, image: preview.image })}
        >
          <img src={preview.image} alt={`Print layout for ${preview.presetName}`} />
          <span>{`${preview.eventName} · ${preview.presetName}`}</span>
          <small>{proofStatus(preview.document)}</small>
        </button>
      ))}
    </div>
  );
}

function SizeCheck({ ws }) {
  const { sizeText } = useUnits();
  const { check, approved, setApproved, drop } = ws.sizeCheck;
  const previews = check.previews;
  const first = previews[0];
  const document = first.document ?? {};
  const scale = ws.presets.find((preset) => preset.id === ws.primary)?.scalePercent;
  const page = document.pages?.[0];
  let pageLine = `First page · ${pagesText(document.pageCount)} · ${scale}%`;
  if (page) pageLine += ` · ${sizeText(page.scaledWidthMm, page.scaledHeightMm)}`;
  const unfit = previews.some((preview) => preview.document?.fits !== true);
  const clipped = previews.some((preview) => preview.document?.requiresClipping === true);
  let verdict;
  if (unfit) {
    verdict = <p className="inline-error">This sheet is larger than the selected paper. Choose matching paper or another preset.</p>;
  } else if (clipped) {
    verdict = (
      <>
        <p>{`The printer cannot reach the paper edges. This preview shows the clipped result; scale remains ${scale}%.`}</p>
        <label className="cv-check-row">
          <input type="checkbox" checked={approved} disabled={ws.locked} onChange={(event) => setApproved(event.target.checked)} />
          <span>
            {previews.length > 1
              ? 'I checked every event and printer preview — allow margin clipping'
              : 'I checked the preview — allow margin clipping'}
          </span>
          <small>For these events and unchanged presets. Photos and cut guides outside the printable area may be clipped.</small>
        </label>
      </>
    );
  } else {
    verdict = <p>The sheet fits the printer’s printable area.</p>;
  }
  return (
    <div className="cv-sheet-check">
      <button
        type="button"
        className="cv-check-image"
        onClick={() => ws.preview({ title: first.fileName, detail: 'First page · printer preview', image: first.image })}
      >
        <img src={first.image} alt="First ready sheet with the selected printer’s printable margins" />
        <span>Enlarge preview</span>
      </button>
      <div>
        <h3>Check print size</h3>
        <strong>{first.fileName}</strong>
        <p>{pageLine}</p>
        {verdict}
        <button type="button" className="link" disabled={ws.locked} onClick={drop}>
          Close size check
        </button>
      </div>
    </div>
  );
}

function EventSource({ ws }) {
  const any = ws.selected.length > 0;
  const check = ws.sizeCheck.check;
  return (
    <section className="panel cv-event-source" aria-label="Event source">
      <div className="cv-source-heading">
        <h2>
          <span className="cv-step">1</span> Events
        </h2>
      </div>
      <button
        type="button"
        className="cv-selection-trigger"
        disabled={ws.locked}
        aria-expanded={ws.chooserOpen ? 'true' : 'false'}
        onClick={() => ws.setChooserOpen(!ws.chooserOpen)}
      >
        <span>
          <strong>{triggerLine(ws)}</strong>
          <small>{any ? 'One shared print queue · up to 20 events' : 'Select one or more events to monitor'}</small>
        </span>
        <span aria-hidden="true">⌄</span>
      </button>
      {ws.chooserOpen ? <EventChooser ws={ws} /> : null}
      {any ? <SelectedEvents ws={ws} /> : null}
      <SheetStrip ws={ws} />
      {check && check.previews.length > 1 ? <GroupPreviews previews={check.previews} onPreview={ws.preview} /> : null}
      {check ? <SizeCheck ws={ws} /> : null}
    </section>
  );
}

function actionHeading(ws) {
  if (!ws.watcher.running) return 'Ready when you are';
  return ws.watcher.simulate ? 'Checking new downloads' : 'Waiting for new sheets';
}

function actionLine(ws) {
  const ready = ws.events.some((event) => event.id === ws.focused) && ws.presets.some((preset) => preset.id === ws.primary);
  if (!ready) return 'Choose an event and a saved printer preset above.';
  return ws.includeExisting
    ? 'Existing unprinted sheets and new sheets will be included.'
    : 'Only new sheets will be processed. Previously sent sheets stay in history.';
}

function mainButtonText(ws) {
  if (ws.busy) return 'Please wait…';
  if (ws.watcher.running) return 'Stop monitoring';
  return ws.downloadOnly ? 'Start download check' : 'Start monitoring & printing';
}

function toolsNote(ws) {
  if (!ws.watcher.running) return 'No sheets print until you press Start.';
  return ws.watcher.simulate ? 'Download check only — no printing.' : 'New sheets print automatically.';
}

function OptionRow({ label, note, checked, disabled, onChange }) {
  return (
    <label className="cv-check-row">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
      <span>{label}</span>
      <small>{note}</small>
    </label>
  );
}

function SettingsRail({ ws }) {
  const running = Boolean(ws.watcher.running);
  const checking = ws.sizeCheck.running;
  const mainDisabled =
    ws.busy || checking || ws.eventsLoading || (!running && (ws.selected.length === 0 || !ws.primary));
  return (
    <aside className="control-column cv-event-rail" aria-label="Print settings and action">
      <div className="control-scroll">
        <PresetPicker
          presets={ws.presets}
          chosenIds={ws.rotation}
          rotation
          disabled={ws.locked}
          nextSlot={running ? ws.watcher.nextPrinter : null}
          onManage={ws.onManage}
          onChange={ws.setRotation}
        />
        <div className="cv-monitor-action">
          <strong>{actionHeading(ws)}</strong>
          <p>{actionLine(ws)}</p>
          <button
            type="button"
            className={running ? 'button' : 'button primary'}
            disabled={mainDisabled}
            onClick={running ? ws.stop : ws.start}
          >
            {mainButtonText(ws)}
          </button>
        </div>
        <div className="cv-monitor-tools">
          <button
            type="button"
            className="link"
            disabled={ws.locked || checking || ws.selected.length === 0 || !ws.primary}
            onClick={ws.sizeCheck.run}
          >
            {checking ? 'Preparing preview…' : 'Check sheet & print size'}
          </button>
          <button
            type="button"
            className="link"
            aria-expanded={ws.optionsOpen ? 'true' : 'false'}
            onClick={() => ws.setOptionsOpen(!ws.optionsOpen)}
          >
            {`More options ${ws.optionsOpen ? '−' : '+'}`}
          </button>
          <span className="muted">{toolsNote(ws)}</span>
        </div>
        {ws.optionsOpen ? (
          <div className="cv-monitor-options">
            <OptionRow
              label="Include existing unprinted sheets"
              note="Previously sent sheets are not printed again."
              checked={ws.includeExisting}
              disabled={ws.locked}
              onChange={ws.setIncludeExisting}
            />
            <OptionRow
              label="Download only — do not print"
              note="Checks the connection without sending sheets to a printer or marking them sent."
              checked={ws.downloadOnly}
              disabled={ws.locked}
              onChange={ws.setDownloadOnly}
            />
          </div>
        ) : null}
        <p className="cv-events-footnote">
          Use one monitoring computer for these events. Orders and payment limits are managed in CORVANTA.
        </p>
      </div>
    </aside>
  );
}

export function EventsMonitor({ ws }) {
  return (
    <div className="cv-unified-layout cv-event-layout">
      <EventSource ws={ws} />
      <SettingsRail ws={ws} />
    </div>
  );
}
