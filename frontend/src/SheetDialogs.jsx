// The sheet preview dialog and the dialog that prints one event sheet by hand.
import { useEffect, useRef, useState } from 'react';
import * as api from './api.js';
import { attemptStatusLabel, eventsErrorText, pagesText } from './events.js';
import { pngObjectUrl } from './pngImage.js';
import { copiesValid } from './rules.js';
import { ChoiceCard, ErrorLine, useModalDialog } from './widgets.jsx';

function useFocusOnOpen() {
  const ref = useRef(null);
  useEffect(() => ref.current?.focus(), []);
  return ref;
}

export function SheetPreviewDialog({ data, onClose, onPrint, printDisabled }) {
  const dialog = useModalDialog(onClose);
  const close = useFocusOnOpen();
  const known = typeof data.pageCount === 'number';
  return (
    <dialog ref={dialog} className="cv-sheet-dialog" aria-labelledby="sheet-preview-title">
      <header>
        <div>
          <h2 id="sheet-preview-title">{data.title}</h2>
          {data.detail ? <p>{data.detail}</p> : null}
        </div>
        <div className="cv-preview-actions">
          {onPrint ? (
            <button type="button" className="button primary" disabled={printDisabled} onClick={onPrint}>
              Print this sheet…
            </button>
          ) : null}
          <button ref={close} type="button" className="button" onClick={onClose}>
            Close preview
          </button>
        </div>
      </header>
      <div className="cv-sheet-dialog-body">
        {data.image ? (
          <img src={data.image} alt={data.title} />
        ) : (
          <p>Preview unavailable. The source sheet is not downloaded on this computer or could not be read.</p>
        )}
        {data.message ? <p>{data.message}</p> : null}
        <p className="muted">
          {known ? `First page · ${pagesText(data.pageCount)} · ` : ''}
          Screen preview only. Print size and color depend on the saved preset.
        </p>
      </div>
    </dialog>
  );
}

// The prepared sheet's image is owned here: released when replaced and when the dialog goes.
function usePreparedSheet() {
  const [prepared, setPrepared] = useState(null);
  const url = useRef(null);
  const replace = (next) => {
    if (url.current) URL.revokeObjectURL(url.current);
    url.current = next?.image ?? null;
    setPrepared(next);
  };
  useEffect(
    () => () => {
      if (url.current) URL.revokeObjectURL(url.current);
      url.current = null;
    },
    [],
  );
  return [prepared, replace];
}

function PrintReceipt({ attempt, onHistory }) {
  return (
    <div className="cv-print-receipt">
      <h3>{attemptStatusLabel(attempt?.status)}</h3>
      {attempt?.message ? <p>{attempt.message}</p> : null}
      <p>This is a separate print attempt. The event still contains one source sheet.</p>
      <button type="button" className="button" onClick={onHistory}>
        View print history
      </button>
    </div>
  );
}

export function SheetPrintDialog({ sheet, eventId, source, presets, firstPresetId, onClose, onHistory }) {
  const [presetId, setPresetId] = useState(firstPresetId || '');
  const [copies, setCopies] = useState('1');
  const [prepared, setPrepared] = usePreparedSheet();
  const [approved, setApproved] = useState(false);
  const [error, setError] = useState('');
  const [receipt, setReceipt] = useState(null);
  const [working, setWorking] = useState(false);
  const operation = useRef(false);
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);
  const dialog = useModalDialog(() => {
    if (!operation.current) onClose();
  });
  const close = useFocusOnOpen();

  const preset = presets.find((entry) => entry.id === presetId);
  const valid = Boolean(presetId) && copiesValid(copies);
  const document = prepared?.document;
  const canPrint = !working && Boolean(prepared) && document?.fits === true && (!document?.requiresClipping || approved);

  const change = (apply) => {
    apply();
    setPrepared(null);
    setApproved(false);
    setError('');
  };
  // One operation at a time; answers after the dialog closed are dropped, and no image is made from them.
  const run = async (work) => {
    if (operation.current) return;
    operation.current = true;
    setWorking(true);
    setError('');
    try {
      await work();
    } catch (failure) {
      if (open.current) setError(eventsErrorText(failure));
    } finally {
      operation.current = false;
      if (open.current) setWorking(false);
    }
  };
  const previewPrint = () =>
    run(async () => {
      const answer = await api.liveEventsPrepareSheet({ eventId, sheetId: sheet.id, presetId, copies: Number(copies), source });
      if (open.current) setPrepared({ ...answer, image: pngObjectUrl(answer?.png) });
    });
  const print = () =>
    run(async () => {
      const attempt = await api.liveEventsPrintSheet(prepared.id, approved);
      if (open.current) setReceipt(attempt ?? {});
    });

  return (
    <dialog ref={dialog} className="cv-sheet-dialog cv-sheet-print-dialog" aria-labelledby="sheet-print-title">
      <header>
        <div>
          <h2 id="sheet-print-title">Print event sheet</h2>
          <p>{sheet.fileName}</p>
        </div>
        <button ref={close} type="button" className="button" disabled={working} onClick={onClose}>
          Close
        </button>
      </header>
      {receipt ? (
        <PrintReceipt attempt={receipt} onHistory={onHistory} />
      ) : (
        <div className="cv-sheet-print-layout">
          <div className="cv-sheet-print-preview">
            {prepared ? (
              <img src={prepared.image} alt="Prepared sheet with selected printer settings" />
            ) : (
              <p>Choose a preset and copies, then preview the exact print layout.</p>
            )}
          </div>
          <div className="cv-sheet-print-controls">
            <h3>Printer preset</h3>
            <div className="cv-preset-choices" role="group" aria-label="Sheet print presets">
              {presets.map((entry) => (
                <ChoiceCard
                  key={entry.id}
                  title={entry.name}
                  description={entry.printerName}
                  selected={entry.id === presetId}
                  disabled={working || entry.settingsReady !== true}
                  onClick={() => change(() => setPresetId(entry.id))}
                />
              ))}
            </div>
            <label className="field">
              <span>Copies</span>
              <input
                type="number"
                min={1}
                max={99}
                step={1}
                value={copies}
                disabled={working}
                onChange={(event) => change(() => setCopies(event.target.value))}
              />
            </label>
            {prepared ? (
              <p>
                {`Scale: ${preset?.scalePercent}% · ${pagesText(document?.pageCount)}`}
              </p>
            ) : null}
            {document?.requiresClipping ? (
              <label className="cv-check-row">
                <input type="checkbox" checked={approved} disabled={working} onChange={(event) => setApproved(event.target.checked)} />
                <span>I checked this preview — allow margin clipping</span>
                <small>Paper edges may be clipped. Print size stays unchanged.</small>
              </label>
            ) : null}
            <ErrorLine text={error} />
            <button type="button" className="button" disabled={working || !valid} onClick={previewPrint}>
              {working ? 'Please wait…' : 'Preview print'}
            </button>
            <button type="button" className="button primary" disabled={!canPrint} onClick={print}>
              {working ? 'Please wait…' : `Print ${copies} ${Number(copies) === 1 ? 'copy' : 'copies'}`}
            </button>
            <p className="muted">Only pressing Print submits a job. Each submission gets its own history entry.</p>
          </div>
        </div>
      )}
    </dialog>
  );
}
