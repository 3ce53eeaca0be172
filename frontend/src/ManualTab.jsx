// The Manual tab: one file, one preset, inspected and previewed, then printed.
import { useCallback, useEffect, useRef, useState } from 'react';
import * as api from './api.js';
import { Icon } from './icons.jsx';
import { fitHeading, inspectionKey, printHelpText } from './manual.js';
import { PresetPicker } from './PresetPicker.jsx';
import { pngObjectUrl } from './pngImage.js';
import { colorReadinessText, copiesValid, DROP_REFUSAL, droppedArtwork, errorText, hasArtworkExtension, lastPathComponent, numberText } from './rules.js';
import { useUnits } from './units.jsx';

const HISTORY_SAVE_FAILED = 'History save failed:';

// The tab's state and actions; the shell holds them so that window drops and the sheet-size
// dialog reach the tab.
export function useManualTab(shell) {
  const { unit } = useUnits();
  const [artworkPath, setArtworkPath] = useState(null);
  const [displayPath, setDisplayPath] = useState(null);
  const [sheetSizeFile, setSheetSizeFile] = useState(null);
  const [testKind, setTestKind] = useState(null);
  const [copiesText, setCopiesText] = useState('1');
  const [inspection, setInspection] = useState(null);
  const [inspecting, setInspecting] = useState(false);
  const [inspectError, setInspectError] = useState('');
  const [preview, setPreview] = useState(null);
  const [rendering, setRendering] = useState(false);
  const [previewError, setPreviewError] = useState('');
  const [recheck, setRecheck] = useState(0);
  const [clippingAcceptance, setClippingAcceptance] = useState(null);
  const generation = useRef(0);

  const preset = shell.presets.find((p) => p.id === shell.selectedPresetId);
  const printer = preset ? shell.printers.find((p) => p.id === preset.printerId) : undefined;
  const printerChanged = Boolean(preset && printer && preset.printerName !== printer.name);
  const colorText = preset ? colorReadinessText(preset, shell.profiles, shell.profilesLoaded, shell.profilesError) : '';
  const key = inspectionKey({ preset, artworkPath, printerChanged, editorDirty: shell.editorDirty, colorText, recheck });
  const currentKey = useRef(key);
  currentKey.current = key;
  const document = inspection && inspection.key === key ? inspection.info : null;
  const previewUrl = preview && preview.key === key ? preview.url : null;
  const clippingAccepted = key !== null && key === clippingAcceptance;
  const needsAcceptance = Boolean(document?.requiresClipping) && !clippingAccepted;
  const canPreview =
    !shell.locked &&
    !shell.editorDirty &&
    Boolean(preset?.settingsReady) &&
    Boolean(printer) &&
    !printerChanged &&
    !shell.printersError &&
    !colorText &&
    !inspecting &&
    !inspectError &&
    document?.fits === true;
  const canPrint = canPreview && !needsAcceptance && copiesValid(copiesText) && printer.state !== 'stopped';

  const takeArtwork = useCallback(
    (path, options = {}) => {
      const display = options.displayPath ?? path;
      if (!options.testKind && !options.sized && hasArtworkExtension(path, false) && display === path) {
        setSheetSizeFile(path);
        return;
      }
      setDisplayPath(display);
      setArtworkPath(path);
      setTestKind(options.testKind ?? null);
      setRecheck((n) => n + 1);
      shell.clearNotice();
    },
    [shell.clearNotice],
  );

  // Inspection and preview: every new key asks again; older answers are dropped.
  useEffect(() => {
    const run = ++generation.current;
    const current = () => generation.current === run;
    let made = null;
    setInspection(null);
    setPreview(null);
    setClippingAcceptance(null);
    setInspectError('');
    setPreviewError('');
    setRendering(false);
    if (key === null) {
      setInspecting(false);
      return undefined;
    }
    setInspecting(true);
    const previewAllowed = preset.settingsReady && !colorText;
    api.inspectDocument(artworkPath, preset.id).then(
      (info) => {
        if (!current()) return;
        setInspection({ key, info });
        setInspecting(false);
        if (!previewAllowed || info?.fits !== true) return;
        setRendering(true);
        api.renderArtworkPreview(artworkPath, preset.id).then(
          (answer) => {
            if (!current()) return;
            made = pngObjectUrl(answer.png);
            setPreview({ key, url: made });
            setInspection({ key, info: answer.document });
            setRendering(false);
          },
          (failure) => {
            if (!current()) return;
            setPreviewError(errorText(failure));
            setRendering(false);
          },
        );
      },
      (failure) => {
        if (!current()) return;
        setInspectError(errorText(failure));
        setInspecting(false);
      },
    );
    return () => {
      generation.current += 1;
      if (made) URL.revokeObjectURL(made);
    };
    // The key holds every input of the inspection.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const chooseFile = () =>
    shell.runBusy('Choosing artwork', async () => {
      const path = await api.pickFile();
      if (path) takeArtwork(path);
    });

  const dropPaths = useCallback(
    (paths) => {
      const path = droppedArtwork(paths);
      if (path === null) shell.showNotice('error', DROP_REFUSAL);
      else takeArtwork(path);
    },
    [shell.showNotice, takeArtwork],
  );

  const loadSizeTest = useCallback(
    () =>
      shell.runBusy('Loading test page', async () => {
        const answer = await api.calibrationRuler(shell.selectedPresetId ?? '', unit);
        takeArtwork(answer.path, { testKind: 'size' });
      }),
    [shell.runBusy, shell.selectedPresetId, unit, takeArtwork],
  );
  const loadColorTest = () =>
    shell.runBusy('Loading test page', async () => {
      const path = await api.getTestArtwork('color', unit);
      takeArtwork(path, { testKind: 'color' });
    });

  // A size test follows the display unit.
  const lastUnit = useRef(unit);
  useEffect(() => {
    if (lastUnit.current === unit) return;
    lastUnit.current = unit;
    if (testKind === 'size') loadSizeTest();
  }, [unit, testKind, loadSizeTest]);

  const selectPreset = (ids) => {
    if (shell.locked || shell.editorDirty || !ids.length) return;
    shell.runBusy('Loading preset', async () => {
      await api.selectPreset(ids[0]);
      shell.setSelectedPresetId(ids[0]);
    });
  };

  const inUse = (id) =>
    (shell.hotFolderActive && shell.hotFolderPresets.includes(id)) ||
    (shell.eventsState.running && (shell.eventsState.presetId === id || (shell.eventsState.presetIds ?? []).includes(id))) ||
    (shell.assistantState.running && (shell.assistantState.allowedPresetIds ?? []).includes(id));

  const printerSettings = () => {
    if (shell.locked || !preset || inUse(preset.id)) return;
    shell.runBusy('Printer settings open', async () => {
      const answer = await api.openPrintSettings(preset.id);
      shell.upsertPreset(answer.preset);
      setRecheck((n) => n + 1);
      shell.showNotice('info', answer.saved ? 'Printer settings saved.' : 'Printer settings closed without saving changes.');
    });
  };

  const previewPdf = () => {
    if (!canPreview) return;
    const atKey = key;
    shell.runBusy('Opening PDF preview', async () => {
      const answer = await api.previewFile(artworkPath, preset.id);
      if (currentKey.current === atKey) setInspection({ key: atKey, info: answer.document });
    });
  };

  const print = () => {
    if (!canPrint) return;
    shell.runBusy('Sending to printer', async () => {
      let job = null;
      let printFailure = null;
      try {
        job = await api.printFile({
          filePath: artworkPath,
          presetId: preset.id,
          acceptMarginClipping: clippingAccepted,
          copies: Number(copiesText.trim()),
        });
        const historyFailed = String(job?.message ?? '').includes(HISTORY_SAVE_FAILED);
        shell.putJobFirst(job, historyFailed);
      } catch (failure) {
        printFailure = failure;
      }
      let state;
      try {
        state = await api.getAppState();
      } catch (refresh) {
        if (printFailure !== null) {
          shell.showNotice('error', `${errorText(printFailure)} History could not be refreshed: ${errorText(refresh)}`);
        } else {
          shell.showNotice(
            'warning',
            `Sent to the print system. History could not be refreshed: ${errorText(refresh)} Check the printer before printing again.`,
          );
        }
        return;
      }
      shell.mergeJobs(state.jobs ?? [], job);
      if (printFailure !== null) shell.showNotice('error', errorText(printFailure));
      else if (String(job?.message ?? '').includes(HISTORY_SAVE_FAILED)) {
        shell.showNotice('warning', `${job.message} This entry is available only for this session. Check the printer before printing again.`);
      } else shell.showNotice('success', 'Sent to printer. Check the printer for the finished pages.');
    });
  };

  const applySheetSize = (result) => {
    const chosen = sheetSizeFile;
    setSheetSizeFile(null);
    takeArtwork(result.path, { displayPath: chosen, sized: true });
  };

  return {
    artworkPath,
    displayPath,
    sheetSizeFile,
    setSheetSizeFile,
    testKind,
    copiesText,
    setCopiesText,
    inspecting,
    inspectError,
    rendering,
    previewError,
    preset,
    printer,
    key,
    document,
    previewUrl,
    clippingAccepted,
    setClippingAccepted: (on) => setClippingAcceptance(on ? key : null),
    needsAcceptance,
    canPreview,
    canPrint,
    inUse,
    printerChanged,
    colorText,
    recheckNow: () => setRecheck((n) => n + 1),
    chooseFile,
    dropPaths,
    loadSizeTest,
    loadColorTest,
    selectPreset,
    printerSettings,
    previewPdf,
    print,
    applySheetSize,
  };
}

export function ManualPanel({ shell, manual, hidden }) {
  const { sizeText } = useUnits();
  const [cardDrag, setCardDrag] = useState(false);
  const m = manual;
  const doc = m.document;
  const firstPage = doc?.pages?.[0];
  const helpText = m.artworkPath
    ? printHelpText({
        preset: m.preset,
        editorDirty: shell.editorDirty,
        printerChanged: m.printerChanged,
        printersError: shell.printersError,
        printer: m.printer,
        colorText: m.colorText,
        inspecting: m.inspecting,
        inspectError: m.inspectError,
        document: doc,
        copiesText: m.copiesText,
        needsAcceptance: m.needsAcceptance,
      })
    : '';
  const shownPath = m.displayPath || m.artworkPath;
  const paperName = m.preset?.summary?.paperName;

  const onDragOver = (event) => {
    event.preventDefault();
    if (shell.idle) setCardDrag(true);
  };
  const onDrop = (event) => {
    event.preventDefault();
    setCardDrag(false);
    if (!shell.idle) return;
    const paths = [...(event.dataTransfer?.files ?? [])].map((file) => file.path).filter(Boolean);
    if (paths.length) m.dropPaths(paths);
  };

  return (
    <section id="panel-manual" role="tabpanel" aria-labelledby="tab-manual" hidden={hidden}>
      <div className="cv-workspace-heading">
        <h1>Manual</h1>
        <p>Choose a ready PDF, PNG or JPG and send it to your printer.</p>
      </div>
      <div className="mode-layout manual-layout cv-unified-layout">
        <section
          className={shell.dragOver || cardDrag ? 'artwork-card drag-over' : 'artwork-card'}
          aria-label="Artwork to print"
          onDragOver={onDragOver}
          onDragEnter={onDragOver}
          onDragLeave={() => setCardDrag(false)}
          onDrop={onDrop}
        >
          <div className="cv-source-heading">
            <h2>
              <span className="cv-step">1</span> Print file
            </h2>
          </div>
          {m.artworkPath ? (
            <div className="artwork-bar">
              <Icon name="file" />
              <div className="file-info">
                <strong title={m.artworkPath}>{lastPathComponent(shownPath)}</strong>
                <span>
                  {doc
                    ? `${doc.format} · ${doc.pageCount}${doc.pageCount === 1 ? ' page' : ' pages'}${
                        firstPage ? ` · ${sizeText(firstPage.scaledWidthMm, firstPage.scaledHeightMm)}` : ''
                      }`
                    : 'PDF, PNG or JPG artwork'}
                </span>
              </div>
              <button type="button" className="link" disabled={!shell.idle} onClick={m.chooseFile}>
                Change file
              </button>
              <button type="button" className="link file-size-action" disabled={!shell.idle} onClick={() => m.setSheetSizeFile(shownPath)}>
                File size &amp; fitting
              </button>
            </div>
          ) : null}
          <div className={m.artworkPath ? 'artwork-stage loaded' : 'artwork-stage'}>
            {m.artworkPath && m.previewUrl ? (
              <img className="artwork-preview" src={m.previewUrl} alt={`Artwork preview, first page${paperName ? ` on ${paperName}` : ''}`} />
            ) : m.artworkPath ? (
              <div className="preview-placeholder">
                <Icon name="file" width={44} height={44} />
                <span>{m.inspecting ? 'Checking artwork…' : m.rendering ? 'Preparing preview…' : 'Artwork selected'}</span>
              </div>
            ) : (
              <div className="empty-artwork">
                <Icon name="upload" width={36} height={36} />
                <h2>Drop your artwork here</h2>
                <p>PDF, PNG or JPG</p>
                <button type="button" className="button" disabled={!shell.idle} onClick={m.chooseFile}>
                  <Icon name="folder" />
                  Choose file
                </button>
              </div>
            )}
          </div>
          <div className="test-bar">
            <span>Test page</span>
            <button
              type="button"
              className="test-button"
              title="Print a ruler for this preset’s paper size"
              aria-pressed={m.testKind === 'size' ? 'true' : 'false'}
              disabled={!shell.idle || !m.preset?.settingsReady}
              onClick={m.loadSizeTest}
            >
              <Icon name="ruler" />
              Size test
            </button>
            <button
              type="button"
              className="test-button"
              aria-pressed={m.testKind === 'color' ? 'true' : 'false'}
              disabled={!shell.idle}
              onClick={m.loadColorTest}
            >
              <Icon name="palette" />
              Color test
            </button>
          </div>
        </section>
        <aside className="control-column manual-controls" aria-label="Print settings and action">
          <div className="control-scroll">
            <PresetPicker
              presets={shell.presets}
              chosenIds={shell.selectedPresetId ? [shell.selectedPresetId] : []}
              disabled={shell.locked}
              onManage={() => shell.navigate('settings')}
              onChange={m.selectPreset}
            />
            <button type="button" className="link" disabled={shell.locked} onClick={shell.refreshPrinters}>
              Refresh printers
            </button>
            {m.artworkPath ? (
              <div className="preview-note">
                <h2>{fitHeading({ canPrint: m.canPrint, needsAcceptance: m.needsAcceptance, document: doc })}</h2>
                {firstPage ? (
                  <p>
                    {sizeText(firstPage.scaledWidthMm, firstPage.scaledHeightMm)}
                    {doc.pageCount > 1 ? ' · first page' : ''}
                  </p>
                ) : null}
                {m.preset?.settingsReady ? <p>{`Centered on ${paperName || 'paper'} · ${m.preset.scalePercent}%`}</p> : null}
                {doc?.fits === true && doc.requiresClipping === false ? (
                  <p className="fit-good">
                    <Icon name="check" width={16} height={16} />
                    Fits within the printable area
                  </p>
                ) : null}
                {m.previewUrl ? <p className="preview-color-note">Layout preview, not a color proof.</p> : null}
                {m.previewError ? <p className="preview-color-note">Preview unavailable. Dimensions are shown.</p> : null}
              </div>
            ) : null}
            {m.artworkPath && m.preset && !m.preset.settingsReady ? (
              <div className="setup-strip below-artwork">
                <span>{`Choose paper, color and quality for ${m.preset.name}.`}</span>
                <button
                  type="button"
                  className="button"
                  disabled={shell.locked || (shell.hotFolderActive && shell.hotFolderPresets.includes(m.preset.id))}
                  onClick={m.printerSettings}
                >
                  Printer settings…
                </button>
              </div>
            ) : null}
            {doc?.requiresClipping && doc.fits ? (
              <div className="clipping-warning">
                <p>Artwork reaches the paper edge or unprintable margins. The preview shows the actual clipped result.</p>
                <label className="check-row">
                  <input
                    type="checkbox"
                    checked={m.clippingAccepted}
                    disabled={shell.locked}
                    onChange={(event) => m.setClippingAccepted(event.target.checked)}
                  />
                  I accept the clipping shown in the preview
                </label>
              </div>
            ) : null}
            {helpText ? (
              <div className={m.inspectError ? 'print-help error-text' : 'print-help'} role={m.inspectError ? 'alert' : 'status'}>
                <span>{helpText}</span>
                {m.artworkPath && m.preset ? (
                  <button type="button" className="link" disabled={shell.locked || m.inspecting} onClick={m.recheckNow}>
                    Recheck
                  </button>
                ) : null}
              </div>
            ) : null}
            {m.printer?.reasons?.length ? <p className="muted queue-reasons">{m.printer.reasons.join(' · ')}</p> : null}
            {m.artworkPath && doc ? (
              <details className="details document-details">
                <summary>Document details</summary>
                <div className="table-scroll">
                  <table>
                    <thead>
                      <tr>
                        <th>Page</th>
                        <th>Document size</th>
                        <th>Printed size</th>
                      </tr>
                    </thead>
                    <tbody>
                      {(doc.pages ?? []).map((page, index) => (
                        <tr key={index}>
                          <td>{index + 1}</td>
                          <td>{sizeText(page.widthMm, page.heightMm)}</td>
                          <td>{sizeText(page.scaledWidthMm, page.scaledHeightMm)}</td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                </div>
                {doc.sourceColorProfile ? <p className="muted">{`Source profile: ${doc.sourceColorProfile}`}</p> : null}
                {doc.colorManagement ? <p className="muted">{doc.colorManagement}</p> : null}
                {doc.dpiX !== null && doc.dpiX !== undefined ? (
                  <p className="muted">{`Image resolution: ${numberText(doc.dpiX)} × ${numberText(doc.dpiY)} DPI`}</p>
                ) : null}
                {(doc.warnings ?? []).map((warning, index) => (
                  <p className="muted" key={index}>
                    {warning}
                  </p>
                ))}
                {m.previewError ? <p className="muted">{m.previewError}</p> : null}
              </details>
            ) : null}
          </div>
          <div className="print-actions">
            <label className="copies-control">
              Copies
              <input
                id="copies"
                type="number"
                min="1"
                max="99"
                step="1"
                value={m.copiesText}
                disabled={shell.locked}
                onChange={(event) => m.setCopiesText(event.target.value)}
              />
            </label>
            <div className="action-buttons">
              {m.artworkPath ? (
                <button type="button" className="button secondary-preview" disabled={!m.canPreview} onClick={m.previewPdf}>
                  Preview PDF
                </button>
              ) : null}
              <button type="button" className="button primary print-button" disabled={!m.canPrint} onClick={m.print}>
                <Icon name="printer" />
                {shell.busyLabel === 'Sending to printer' ? 'Printing…' : 'Print'}
              </button>
            </div>
          </div>
        </aside>
      </div>
    </section>
  );
}
