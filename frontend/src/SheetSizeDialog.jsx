// "Choose the size of your sheet": at what physical size an artwork file prints, with a resized
// copy written by the back end when the file's own size is not kept.
import { useEffect, useRef, useState } from 'react';
import * as api from './api.js';
import { errorText, lastPathComponent } from './rules.js';
import { LengthInput, rounded, useUnits } from './units.jsx';
import { ChoiceCard, useModalDialog } from './widgets.jsx';

const EDGE_MM = 0.01;

export function hasPhysicalSize(info) {
  return info?.format === 'PDF' || (info?.dpiX > 0 && info?.dpiY > 0);
}

function fitsPaper(page, paper) {
  return page.widthMm <= paper.paperWidthMm + EDGE_MM && page.heightMm <= paper.paperHeightMm + EDGE_MM;
}

// The way chosen when the dialog opens: the file's own size when it has one and fits.
export function preselectedSizing(info, preset) {
  const pages = info?.pages ?? [];
  if (!hasPhysicalSize(info) || pages.length === 0) return null;
  const paper = preset?.summary;
  if (!paper || pages.every((page) => fitsPaper(page, paper))) return 'original';
  return null;
}

export function widthOutOfRange(sizing, widthText) {
  if (sizing !== 'width') return false;
  const value = widthText === '' ? NaN : Number(widthText);
  return !Number.isFinite(value) || value < 1 || value > 2000;
}

export function SheetSizeDialog({ filePath, preset, onePageOnly = false, onApply, onClose }) {
  const { unit, sizeText } = useUnits();
  const [info, setInfo] = useState(null);
  const [error, setError] = useState('');
  const [sizing, setSizing] = useState(null);
  const [widthMm, setWidthMm] = useState('');
  const [busy, setBusy] = useState(false);
  const open = useRef(true);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const busyRef = useRef(false);
  busyRef.current = busy;
  const ref = useModalDialog(() => {
    if (!busyRef.current) closeRef.current();
  });

  useEffect(() => {
    open.current = true;
    let current = true;
    setInfo(null);
    setError('');
    api.artworkSourceInfo(filePath).then(
      (answer) => {
        if (!current || !open.current) return;
        setInfo(answer);
        setWidthMm(answer?.pages?.length ? String(answer.pages[0].widthMm) : '');
        setSizing(preselectedSizing(answer, preset));
      },
      (failure) => current && open.current && setError(errorText(failure)),
    );
    return () => {
      current = false;
      open.current = false;
    };
    // Read again only for another file.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [filePath]);

  const physical = hasPhysicalSize(info);
  const first = info?.pages?.[0];
  const paper = preset?.settingsReady ? preset.summary : null;
  const larger = Boolean(physical && paper && (info?.pages ?? []).some((page) => !fitsPaper(page, paper)));
  const wrongCount = onePageOnly && info && info.pageCount !== 1;
  const badWidth = widthOutOfRange(sizing, widthMm);
  const canApply = Boolean(info) && sizing && !busy && !badWidth && !wrongCount;

  const apply = async () => {
    if (busy || !sizing || badWidth || wrongCount) return;
    setBusy(true);
    setError('');
    const originalName = lastPathComponent(filePath);
    try {
      const result =
        sizing === 'original'
          ? { path: filePath, originalName, sizing }
          : {
              ...(await api.artworkSourcePrepare({
                filePath,
                presetId: preset ? preset.id : null,
                mode: sizing,
                widthMm: sizing === 'width' ? Number(widthMm) : null,
              })),
              sizing,
            };
      if (open.current) onApply(result);
    } catch (failure) {
      if (open.current) setError(errorText(failure));
    } finally {
      if (open.current) setBusy(false);
    }
  };

  const typedWidth = Number(widthMm);
  return (
    <dialog ref={ref} className="file-size-dialog" aria-label="Choose file size">
      <header>
        <div>
          <h2>Choose the size of your sheet</h2>
          <p className="muted">{lastPathComponent(filePath)}</p>
        </div>
        <button type="button" className="dialog-close" aria-label="Close file size" disabled={busy} onClick={onClose}>
          ×
        </button>
      </header>
      <div className="file-size-body">
        {!info && !error ? <p role="status">Reading your file…</p> : null}
        {error ? (
          <div className="notice error" role="alert">
            <span>{error}</span>
          </div>
        ) : null}
        {info ? (
          <>
            {physical ? (
              <p>
                {'The file says '}
                <strong>{first ? sizeText(first.widthMm, first.heightMm) : ''}</strong>
                {info.dpiX ? ` at ${rounded(info.dpiX, 2)} DPI` : ''}.
              </p>
            ) : (
              <p>
                {'This image has no saved print size. Choose the size of the '}
                <strong>whole sheet</strong>.
              </p>
            )}
            {larger ? (
              <p className="file-size-warning">
                {`That is larger than your ${paper.paperName} paper. Choose how to place the whole design.`}
              </p>
            ) : null}
            {wrongCount ? (
              <div className="notice error">
                <span>{`Choose a one-page template for calibration. This file has ${info.pageCount} pages.`}</span>
              </div>
            ) : (
              <>
                <div className="file-size-choices" role="group" aria-label="Source sheet size">
                  <ChoiceCard
                    title="Keep the file’s size"
                    description={
                      physical ? 'Preserve the physical size saved in the file.' : 'No physical size is stored in this image.'
                    }
                    selected={sizing === 'original'}
                    disabled={!physical || busy || larger}
                    onClick={() => setSizing('original')}
                  />
                  <ChoiceCard
                    title={paper ? `Use ${paper.paperName} paper` : 'Use my paper size'}
                    description="Place the whole design on the paper. Keep its proportions."
                    selected={sizing === 'paper'}
                    disabled={!paper || busy}
                    onClick={() => setSizing('paper')}
                  />
                </div>
                <details className="file-size-more">
                  <summary>Other sizes &amp; fitting</summary>
                  <ChoiceCard
                    title="Fit inside printer margins"
                    description="Shrink to keep every edge visible. This changes the size of your magnets or buttons."
                    selected={sizing === 'printable'}
                    disabled={!paper || busy}
                    onClick={() => setSizing('printable')}
                  />
                  <ChoiceCard
                    title="Set the sheet width"
                    description="Use a size you know from the template. Height follows automatically."
                    selected={sizing === 'width'}
                    disabled={busy}
                    onClick={() => setSizing('width')}
                  />
                  {sizing === 'width' ? (
                    <div className="field">
                      <label htmlFor="source-width">{`Whole sheet width (${unit})`}</label>
                      <LengthInput id="source-width" value={widthMm} min={1} max={2000} disabled={busy} onChange={setWidthMm} />
                      {first && typedWidth > 0 ? (
                        <small>{`Sheet: ${sizeText(typedWidth, (typedWidth * first.heightMm) / first.widthMm)}`}</small>
                      ) : null}
                    </div>
                  ) : null}
                </details>
                <p className="field-note">
                  {paper ? '' : 'Choose a printer preset to use its paper size. '}
                  Nothing is stretched or cut off here. Printer margins are checked in the next preview. Your original file
                  stays unchanged.
                </p>
                {sizing && sizing !== 'original' ? (
                  <p className="file-size-warning">
                    This sets the file size first. Then check the preview and test your cutter. Printer calibration remains a
                    separate adjustment.
                  </p>
                ) : null}
              </>
            )}
          </>
        ) : null}
      </div>
      <footer>
        <button type="button" className="button" disabled={busy} onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="button primary" disabled={!canApply} onClick={apply}>
          {busy ? 'Preparing sheet…' : 'Use this size'}
        </button>
      </footer>
    </dialog>
  );
}
