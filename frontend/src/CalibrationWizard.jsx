// The calibration wizard: one test sheet printed on a working copy of a preset, measured, corrected
// and printed again until it fits, then saved into the preset or a new one. The saved preset is
// never touched here: the back end's calibration commands hold the draft and check every save.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import {
  adjustmentCheck,
  adjustmentDefaults,
  adjustmentNumbers,
  measurementRule,
  MAX_OFFSET_MM,
  percentText,
  round4,
  testKey,
  toNumber,
} from './calibration.js';
import {
  CutLineIllustration,
  LiveStatus,
  MeasurementPanel,
  SheetStage,
  SizeControl,
  SourceList,
  sourceItems,
} from './CalibrationPanels.jsx';
import { invoke } from './ipc.js';
import { PrinterQueueDialog } from './PrinterQueueDialog.jsx';
import { lastPathComponent } from './rules.js';
import { SheetSizeDialog } from './SheetSizeDialog.jsx';
import { LengthInput, rounded, toUnit, useUnits } from './units.jsx';
import { ChoiceCard, SegmentedControl, useModalDialog } from './widgets.jsx';

export const PREVIEW_DELAY_MS = 300;
const SCALE_STEP = 0.5;
const MOVE_STEP_MM = 0.254;
const PREVIEW_STEPS = ['preview', 'adjust', 'position', 'edges'];
const SIZE_FAILURE = /exceeds|resolution|dpi|metadata|larger|size/i;
const NO_PRINT_SIZE = /dpi|physical.*metadata/i;

const STEPS = {
  intro: [0, 'Before you start'],
  printer: [1, 'Choose printer'],
  paper: [2, 'Paper & quality'],
  source: [3, 'Test sheet'],
  preview: [4, 'Preview & print'],
  edges: [4, 'Check edges'],
  waiting: [4, 'Test sheet'],
  check: [5, 'Check the result'],
  measure: [5, 'Measure'],
  adjust: [5, 'Adjust size'],
  position: [5, 'Adjust position'],
  save: [6, 'Save preset'],
  done: [6, 'Ready'],
};

const FIT_RESULTS = [
  ['perfect', 'The fit is right'],
  ['small', 'Too small'],
  ['large', 'Too large'],
  ['shift', 'Off-center'],
];

function failureText(failure) {
  if (typeof failure === 'string') return failure || 'Please try again.';
  if (failure && typeof failure.message === 'string' && failure.message) return failure.message;
  return 'Please try again.';
}

function previewFailureText(failure) {
  const text =
    typeof failure === 'string' && failure
      ? failure
      : failure && typeof failure.message === 'string' && failure.message
        ? failure.message
        : 'Could not prepare this preview.';
  return NO_PRINT_SIZE.test(text) ? 'This image has no saved print size. Choose the size of the whole sheet to continue.' : text;
}

function initialPresetOf(presets, initialPresetId, createNew) {
  if (createNew) return null;
  return presets.find((p) => p.id === initialPresetId) ?? presets.find((p) => p.settingsReady) ?? presets[0] ?? null;
}

export function CalibrationWizard({
  presets,
  printers,
  refreshPrinters,
  initialPresetId = '',
  createNew = false,
  blocked = false,
  onClosed,
  onSaved,
  onJob,
}) {
  const { unit, lengthText } = useUnits();
  // Chosen once, when the wizard opens.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const initialPreset = useMemo(() => initialPresetOf(presets, initialPresetId, createNew), []);
  const [step, setStep] = useState('intro');
  const [sourceKind, setSourceKind] = useState(!createNew && presets.length ? 'preset' : 'printer');
  const [selectedSourceId, setSelectedSourceId] = useState('');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(0);
  const [draft, setDraft] = useState(null);
  const [adjustment, setAdjustment] = useState(() => adjustmentDefaults(initialPreset));
  const [testSheet, setTestSheetPath] = useState('');
  const [rulerFacts, setRulerFacts] = useState(null);
  const [pickedTemplate, setPickedTemplate] = useState('');
  const [prepared, setPrepared] = useState(null);
  const [previewImage, setPreviewImage] = useState(null);
  const [previewLoading, setPreviewLoading] = useState(false);
  const [previewError, setPreviewError] = useState('');
  const [retryCount, setRetryCount] = useState(0);
  const [printedTest, setPrintedTest] = useState(null);
  const [busyLabel, setBusyLabel] = useState('');
  const [operating, setOperating] = useState(false);
  const [errorText, setErrorText] = useState('');
  const [unconfirmed, setUnconfirmed] = useState(false);
  const [lastFit, setLastFit] = useState('');
  const [targetWidth, setTargetWidth] = useState('');
  const [measuredWidth, setMeasuredWidth] = useState('');
  const [targetHeight, setTargetHeight] = useState('');
  const [measuredHeight, setMeasuredHeight] = useState('');
  const [presetName, setPresetName] = useState('');
  const [saveAsCopy, setSaveAsCopy] = useState(false);
  const [sheetSizeFile, setSheetSizeFile] = useState(null);
  const [missingPreset, setMissingPreset] = useState(null);
  const [savedPreset, setSavedPreset] = useState(null);

  const inProgress = useRef(false);
  const open = useRef(true);
  const previewGeneration = useRef(0);
  const chain = useRef(Promise.resolve());
  const lastSignature = useRef(null);
  const currentKey = useRef('');
  const draftToDiscard = useRef(null);
  const previewUrl = useRef(null);
  const saved = useRef(null);
  const blockedRef = useRef(blocked);
  blockedRef.current = blocked;

  const draftId = draft?.id ?? '';
  const key = testKey(testSheet, draftId, adjustment);
  currentKey.current = key;
  const tested = Boolean(printedTest && printedTest.key === key);
  const adjustmentProblem = adjustmentCheck(adjustment);
  const locked = operating || blocked;
  const previewCurrent = Boolean(prepared && prepared.key === key && !previewLoading && !previewError);
  const fits = prepared?.document?.fits;
  const colorGateOpen =
    draft?.colorManagement?.mode !== 'application' || Boolean(draft?.colorManagement?.driverColorManagementDisabled);
  const updateTarget = sourceKind === 'preset' && !saveAsCopy ? presets.find((p) => p.id === selectedSourceId) : undefined;
  const baseScale = printedTest ? printedTest.adjustment.scalePercent : toNumber(adjustment.scalePercent);
  const measurement = measurementRule(baseScale, targetWidth, measuredWidth, targetHeight, measuredHeight);
  const isRuler = Boolean(rulerFacts);
  const settingsReady = Boolean(draft?.settingsReady);

  // Work runs one task after another: an operation waits for a preview request already on its way.
  const enqueue = useCallback((work) => {
    const run = chain.current.then(work);
    chain.current = run.catch(() => {});
    return run;
  }, []);

  const discardDraft = useCallback(
    (id) => {
      if (!id) return;
      enqueue(() => invoke('calibration_discard', { presetId: id })).catch(() => {});
    },
    [enqueue],
  );

  const releaseImage = useCallback(() => {
    if (previewUrl.current) URL.revokeObjectURL(previewUrl.current);
    previewUrl.current = null;
    setPreviewImage(null);
  }, []);

  const resetPreview = () => {
    previewGeneration.current += 1;
    lastSignature.current = null;
    setPrepared(null);
    setPrintedTest(null);
    releaseImage();
    setPreviewError('');
    setPreviewLoading(false);
  };

  const runOperation = async (label, action) => {
    if (inProgress.current || blockedRef.current) return;
    inProgress.current = true;
    previewGeneration.current += 1;
    setOperating(true);
    setPreviewLoading(false);
    setBusyLabel(label);
    setErrorText('');
    try {
      await enqueue(action);
    } catch (failure) {
      if (open.current) setErrorText(failureText(failure));
    } finally {
      inProgress.current = false;
      setOperating(false);
      if (open.current) setBusyLabel('');
    }
  };

  const setTestSheet = (path, facts) => {
    if (!path || facts) setPickedTemplate('');
    resetPreview();
    setTestSheetPath(path);
    setRulerFacts(facts);
    setTargetWidth(facts ? rounded(toUnit(facts.expectedLengthMm, unit), 4) : '');
    setMeasuredWidth('');
    setTargetHeight('');
    setMeasuredHeight('');
    setLastFit('');
  };

  const beginDraft = async (presetId, printerId, sourceId) => {
    const record = await invoke('calibration_begin', { presetId, printerId });
    if (!open.current) {
      invoke('calibration_discard', { presetId: record.id }).catch(() => {});
      return;
    }
    const previous = draftToDiscard.current;
    draftToDiscard.current = record.id;
    setDraft(record);
    setSelectedSourceId(sourceId);
    setSaveAsCopy(false);
    setAdjustment(adjustmentDefaults(record));
    setTestSheet('', null);
    discardDraft(previous);
  };

  const chooseSourceRow = (id) => {
    if (sourceKind === 'preset') {
      const preset = presets.find((p) => p.id === id);
      if (!preset) return;
      if (!printers.some((printer) => printer.id === preset.printerId)) {
        previewGeneration.current += 1;
        setMissingPreset(preset);
        return;
      }
      runOperation('Preparing printer', () => beginDraft(id, null, id));
    } else {
      runOperation('Preparing printer', () => beginDraft(null, id, id));
    }
  };

  const chooseCurrentPrinter = (printerId) => {
    const preset = missingPreset;
    setMissingPreset(null);
    runOperation('Preparing current printer', () => beginDraft(preset.id, printerId, preset.id));
  };

  const switchSourceKind = (kind) => {
    if (kind === sourceKind) return;
    runOperation('Changing printer source', async () => {
      const old = draftToDiscard.current;
      draftToDiscard.current = null;
      setSourceKind(kind);
      setSelectedSourceId('');
      setSearch('');
      setPage(0);
      setDraft(null);
      setAdjustment({ scalePercent: 100, offsetXmm: 0, offsetYmm: 0 });
      setTestSheet('', null);
      discardDraft(old);
    });
  };

  const openPrinterSettings = () =>
    runOperation('Opening printer settings', async () => {
      const answer = await invoke('calibration_settings', { presetId: draftId });
      if (!open.current) return;
      setDraft(answer.preset);
      if (answer.saved || !answer.preset?.settingsReady) resetPreview();
      if (isRuler && answer.saved) {
        const ruler = await invoke('calibration_ruler', { presetId: draftId, unit });
        if (open.current) setTestSheet(ruler.path, { path: ruler.path, expectedLengthMm: ruler.expectedLengthMm });
      }
      if (open.current) setStep('paper');
    });

  const confirmDriverColor = (disabled) =>
    runOperation('Updating working color settings', async () => {
      const record = await invoke('calibration_confirm_driver_color', { presetId: draftId, disabled });
      if (!open.current) return;
      setDraft(record);
      resetPreview();
    });

  const useRuler = () =>
    runOperation('Preparing ruler', async () => {
      const ruler = await invoke('calibration_ruler', { presetId: draftId, unit });
      if (open.current) setTestSheet(ruler.path, { path: ruler.path, expectedLengthMm: ruler.expectedLengthMm });
    });

  const useTemplate = () =>
    runOperation('Choosing template', async () => {
      const path = await invoke('pick_file', {});
      if (!path || !open.current) return;
      setTestSheet('', null);
      setPickedTemplate(path);
      setSheetSizeFile(path);
    });

  const applySheetSize = (result) => {
    const file = sheetSizeFile;
    setSheetSizeFile(null);
    setTestSheet(result.path, null);
    setPickedTemplate(file);
  };

  const openSheetSize = () => setSheetSizeFile(pickedTemplate || testSheet);

  // The preview pipeline: one request 300 ms after the inputs last changed, answered only while
  // it is still the newest and its test key still the current one.
  useEffect(() => {
    const wanted =
      !sheetSizeFile &&
      PREVIEW_STEPS.includes(step) &&
      testSheet &&
      draftId &&
      !inProgress.current &&
      !blocked &&
      !adjustmentProblem &&
      (!prepared || prepared.key !== key || previewError);
    if (!wanted) return undefined;
    previewGeneration.current += 1;
    const generation = previewGeneration.current;
    const frozen = { presetId: draftId, filePath: testSheet, adjustment: adjustmentNumbers(adjustment) };
    const frozenKey = key;
    let fired = false;
    setPreviewLoading(true);
    setPreviewError('');
    const timer = setTimeout(() => {
      fired = true;
      enqueue(async () => {
        if (generation !== previewGeneration.current || !open.current) return;
        try {
          const result = await invoke('calibration_prepare', { ...frozen, expectedPreset: lastSignature.current });
          if (generation !== previewGeneration.current || !open.current || currentKey.current !== frozenKey) return;
          lastSignature.current = result.trial?.expectedPreset ?? null;
          releaseImage();
          previewUrl.current = URL.createObjectURL(new Blob([Uint8Array.from(result.png ?? [])], { type: 'image/png' }));
          setPreviewImage(previewUrl.current);
          setPrepared({ ...result, key: frozenKey });
          setPreviewLoading(false);
        } catch (failure) {
          if (generation !== previewGeneration.current || !open.current) return;
          setPreviewLoading(false);
          setPreviewError(previewFailureText(failure));
        }
      }).catch(() => {});
    }, PREVIEW_DELAY_MS);
    return () => {
      if (fired) return;
      clearTimeout(timer);
      if (previewGeneration.current === generation) {
        previewGeneration.current += 1;
        setPreviewLoading(false);
      }
    };
    // The inputs the pipeline looks at; everything else is read as it is then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, step, busyLabel, blocked, retryCount, sheetSizeFile]);

  const close = () => {
    if (inProgress.current) return;
    open.current = false;
    previewGeneration.current += 1;
    const id = draftToDiscard.current;
    draftToDiscard.current = null;
    discardDraft(id);
    if (saved.current) onSaved(saved.current);
    else onClosed();
  };
  const dialogRef = useModalDialog(close);

  // Removal: a draft still remembered goes, and so does the preview image.
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
      const id = draftToDiscard.current;
      draftToDiscard.current = null;
      discardDraft(id);
      if (previewUrl.current) URL.revokeObjectURL(previewUrl.current);
      previewUrl.current = null;
    };
  }, [discardDraft]);

  // The initial preset is chosen at once, behind the intro.
  useEffect(() => {
    if (initialPreset) chooseSourceRow(initialPreset.id);
    // Once, when the wizard opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const heading = useRef(null);
  const body = useRef(null);
  useEffect(() => {
    heading.current?.focus();
    if (body.current) body.current.scrollTop = 0;
  }, [step]);

  // `scale` is the new value, or a function of the current one, so that clicks faster than the
  // page redraws each count.
  const changeScale = (scale) => {
    previewGeneration.current += 1;
    setAdjustment((current) => ({
      ...current,
      scalePercent: typeof scale === 'function' ? scale(current.scalePercent) : scale,
    }));
    setMeasuredWidth('');
    setTargetHeight('');
    setMeasuredHeight('');
  };
  const stepScale = (delta) => changeScale((scale) => round4(toNumber(scale) + delta));
  const moveBy = (axis, delta) => setAdjustment((current) => ({ ...current, [axis]: round4(toNumber(current[axis]) + delta) }));
  const canMove = (axis, delta) => Math.abs(round4(toNumber(adjustment[axis]) + delta)) <= MAX_OFFSET_MM;

  const restorePrinted = () => {
    if (!printedTest) return;
    previewGeneration.current += 1;
    setAdjustment(printedTest.adjustment);
  };

  const printTest = (acceptClipping) => {
    if (!previewCurrent || unconfirmed || prepared?.document?.fits !== true) return;
    const trial = prepared.trial;
    const preparedKey = prepared.key;
    const printed = adjustmentNumbers(adjustment);
    runOperation('Sending one test sheet', async () => {
      if (preparedKey !== currentKey.current) throw 'Wait for the current preview before printing.';
      let job;
      try {
        job = await invoke('print_file', {
          filePath: testSheet,
          presetId: draftId,
          acceptMarginClipping: acceptClipping,
          copies: 1,
          calibration: trial,
        });
        if (job?.status !== 'submitted') throw job?.message || 'Submission was not confirmed. Check the printer queue.';
      } catch (failure) {
        if (open.current) setUnconfirmed(true);
        throw failure;
      }
      if (!open.current) return;
      // What the printed sheet accepted is what the save keeps, whatever preview came after it.
      setPrintedTest({ key: preparedKey, jobId: job.id, adjustment: printed, acceptedClipping: acceptClipping });
      onJob?.(job);
      setMeasuredWidth('');
      setTargetHeight('');
      setMeasuredHeight('');
      setLastFit('');
      setStep('waiting');
    });
  };

  const goToSave = () => {
    if (!tested) return;
    const name = updateTarget ? updateTarget.name : `${draft?.printerName ?? ''} · ${isRuler ? 'Size checked' : 'Magnets'}`;
    setPresetName(name.slice(0, 100));
    setStep('save');
  };

  const chooseFit = (result) => {
    setLastFit(result);
    if (result === 'perfect') goToSave();
    else if (result === 'shift') setStep('position');
    else {
      stepScale(result === 'small' ? SCALE_STEP : -SCALE_STEP);
      setStep('adjust');
    }
  };

  const save = () =>
    runOperation('Saving your preset', async () => {
      if (!tested) throw 'Print and check the current settings first.';
      const answer = await invoke('calibration_save', {
        jobId: printedTest.jobId,
        name: presetName.trim(),
        acceptFutureClipping: printedTest.acceptedClipping,
        updatePresetId: updateTarget ? updateTarget.id : null,
      });
      saved.current = answer;
      const id = draftToDiscard.current;
      draftToDiscard.current = null;
      discardDraft(id);
      if (!open.current) return;
      setSavedPreset(answer);
      setStep('done');
    });

  const back = () => {
    setErrorText('');
    const toCheck = () => {
      restorePrinted();
      setStep('check');
    };
    const targets = {
      printer: () => setStep('intro'),
      paper: () => setStep('printer'),
      source: () => setStep('paper'),
      preview: () => setStep('source'),
      edges: () => setStep('preview'),
      waiting: () => setStep('preview'),
      check: () => setStep('waiting'),
      measure: () => (isRuler ? setStep('waiting') : toCheck()),
      adjust: toCheck,
      position: toCheck,
      save: toCheck,
    };
    targets[step]?.();
  };

  // --- shown on several steps ---
  const sheetStage = (
    <SheetStage image={previewImage} current={previewCurrent} loading={previewLoading} error={previewError} fits={fits} />
  );
  const liveStatus = () => (
    <LiveStatus
      adjustmentProblem={adjustmentProblem}
      loading={previewLoading}
      error={previewError}
      prepared={Boolean(prepared && prepared.key === key)}
      fits={fits}
      locked={locked}
      onRetry={() => {
        setPreviewError('');
        setRetryCount((n) => n + 1);
      }}
    />
  );

  const paperName = draft?.summary?.paperName ?? '';
  const previewPanel = (
    <div className="cal-steady-preview">
      {sheetStage}
      <SizeControl
        scale={adjustment.scalePercent}
        locked={locked}
        problem={adjustmentProblem}
        onStep={(direction) => stepScale(direction * SCALE_STEP)}
        onChange={changeScale}
      />
      {liveStatus()}
      <p className="field-note">
        {draft?.printerName}
        <br />
        {`${paperName} · One copy`}
      </p>
      <button
        type="button"
        className="cal-link"
        aria-label="Change paper & quality…"
        disabled={locked}
        onClick={() => setStep('paper')}
      >
        Paper &amp; quality…
      </button>
      {!isRuler ? (
        <button type="button" className="cal-link" disabled={locked} onClick={openSheetSize}>
          File size &amp; fitting
        </button>
      ) : null}
    </div>
  );

  const measurementPanel = (
    <MeasurementPanel
      rulerLengthMm={rulerFacts ? rulerFacts.expectedLengthMm : null}
      texts={[targetWidth, measuredWidth, targetHeight, measuredHeight]}
      setters={[setTargetWidth, setMeasuredWidth, setTargetHeight, setMeasuredHeight]}
      disabled={locked || !tested}
      measurement={measurement}
    />
  );

  const canPrint = previewCurrent && !adjustmentProblem && fits === true && !unconfirmed;
  const stepHeading = (text) => (
    <h2 ref={heading} tabIndex={-1}>
      {text}
    </h2>
  );

  // --- the steps: body and primary button ---
  const views = {
    intro: () => ({
      body: (
        <>
          {stepHeading('Make your magnets and buttons fit')}
          <p>Print a sample, check its size, then save the settings that work.</p>
          <ol className="cal-needs">
            {[
              ['1', 'Your printer & paper', 'Use your normal magnet or button paper.'],
              ['2', 'A real ruler', 'Start with our printed ruler. No file needed.'],
              ['3', 'Your cutter, for a final check', 'After calibration, print your template and try one cut.'],
            ].map(([n, title, text]) => (
              <li key={n}>
                <span className="cv-step">{n}</span>
                <strong>{title}</strong>
                <span>{text}</span>
              </li>
            ))}
          </ol>
          <p className="field-note">Nothing prints until you choose to print a test sheet.</p>
        </>
      ),
      primary: ['Let’s start', true, () => setStep('printer')],
    }),
    printer: () => ({
      body: (
        <>
          {stepHeading('Which printer will you use?')}
          <SegmentedControl
            label="Start calibration from"
            value={sourceKind}
            disabled={locked}
            options={[
              { value: 'preset', label: 'Saved preset' },
              { value: 'printer', label: 'Printer' },
            ]}
            onChange={switchSourceKind}
          />
          <input
            type="search"
            aria-label={sourceKind === 'preset' ? 'Search presets' : 'Search printers'}
            placeholder="Search by name"
            value={search}
            disabled={locked}
            onChange={(event) => {
              setSearch(event.target.value);
              setPage(0);
            }}
          />
          {sourceKind === 'printer' && refreshPrinters ? (
            <button
              type="button"
              className="button"
              disabled={locked}
              onClick={() => runOperation('Looking for printers', refreshPrinters)}
            >
              Refresh
            </button>
          ) : null}
          <SourceList
            kind={sourceKind}
            items={sourceItems(sourceKind, presets, printers, search)}
            page={page}
            searching={search.trim() !== ''}
            selectedId={selectedSourceId}
            locked={locked}
            onChoose={chooseSourceRow}
            onPage={setPage}
          />
          <p className="field-note">
            {draft ? `Selected: ${draft.printerName}` : 'Choose a printer to continue.'}{' '}
            {sourceKind === 'preset' ? 'Changes are saved only after you check a test print.' : 'A new preset is saved at the end.'}
          </p>
        </>
      ),
      primary: ['Next: paper settings', Boolean(draft), () => setStep('paper')],
    }),
    paper: () => ({
      body: (
        <>
          {stepHeading('Set your paper & quality')}
          <p>Use the same paper you will print your magnets or buttons on.</p>
          <dl className="cal-paper-summary">
            <dt>Printer</dt>
            <dd>{draft?.printerName}</dd>
            <dt>Paper size</dt>
            <dd>{settingsReady ? paperName || 'Saved in printer settings' : 'Not set yet'}</dd>
            <dt>Paper type &amp; quality</dt>
            <dd>{settingsReady ? 'Saved in printer settings' : 'Not set yet'}</dd>
          </dl>
          <button type="button" className="button" disabled={locked || !draft} onClick={openPrinterSettings}>
            Open printer settings…
          </button>
          <p className="field-note">
            Choose paper size, paper type and quality in the Windows window. Keep Fit to page off. Print size is adjusted here in
            Print.
          </p>
          {!colorGateOpen && draft?.colorManagement?.mode === 'application' ? (
            <label className="check-row">
              <input
                type="checkbox"
                checked={Boolean(draft?.colorManagement?.driverColorManagementDisabled)}
                disabled={locked || !settingsReady}
                onChange={(event) => confirmDriverColor(event.target.checked)}
              />
              <span>This preset uses an ICC profile. I turned off the printer’s own color correction in printer settings.</span>
            </label>
          ) : null}
        </>
      ),
      primary: ['Next: test sheet', settingsReady && colorGateOpen, () => setStep('source')],
    }),
    source: () => ({
      body: (
        <>
          {stepHeading('What will you print?')}
          <p>Start with the ruler — the easiest way to check print size.</p>
          <div className="file-size-choices">
            <ChoiceCard
              title="A printed ruler"
              description="Recommended · No file needed"
              icon="↔"
              selected={isRuler}
              disabled={locked}
              onClick={useRuler}
            />
            <ChoiceCard
              title="My magnet template"
              description="For checking your cutter and design position"
              icon="▧"
              selected={Boolean(testSheet) && !isRuler}
              disabled={locked}
              onClick={useTemplate}
            />
          </div>
          <div className="cal-source-detail">
            {isRuler ? (
              <>
                <strong>{`${lengthText(rulerFacts.expectedLengthMm)} ruler`}</strong>
                <p>Match the zeros. Measure to the last numbered mark, across and down.</p>
              </>
            ) : testSheet || pickedTemplate ? (
              <>
                <strong title={lastPathComponent(testSheet)}>{lastPathComponent(pickedTemplate || testSheet)}</strong>
                <p>Check a known cut size from your template instructions, then try your cutter.</p>
              </>
            ) : (
              <p>Choose one option above. Your file should contain one page.</p>
            )}
          </div>
        </>
      ),
      primary: ['Preview test sheet', Boolean(testSheet) && settingsReady && colorGateOpen, () => setStep('preview')],
    }),
    preview: () => {
      const sizeTrouble = !isRuler && (fits === false || SIZE_FAILURE.test(previewError));
      const clipping = Boolean(prepared?.document?.requiresClipping);
      return {
        body: (
          <>
            {stepHeading('Your test sheet')}
            <p>Change the size if needed. The preview updates automatically.</p>
            {previewPanel}
            {fits === false ? (
              <div className="notice error" role="alert">
                <span>This source does not fit the paper. Check the file and paper size.</span>
              </div>
            ) : null}
            <p className="field-note">Layout preview, not a color proof. We send exactly one copy.</p>
          </>
        ),
        primary: sizeTrouble
          ? ['Choose file size', true, openSheetSize]
          : clipping
            ? ['Review edges & print', canPrint, () => setStep('edges')]
            : ['Print one test sheet', canPrint, () => printTest(false)],
      };
    },
    edges: () => ({
      body: (
        <>
          {stepHeading('Check the edges before printing')}
          <p>Your printer cannot print all the way to the paper edge.</p>
          <div className="cal-edges">
            {sheetStage}
            <div>
              <p className="file-size-warning">
                This preview shows the clipped result. Check that no cut marks or details you need have disappeared.
              </p>
              <p>
                <strong>Are all the cut marks and details you need still visible?</strong>
              </p>
              <p className="field-note">
                Choose Back to adjust the size or paper. Choose Print this test sheet only if the crop is suitable for this test.
              </p>
            </div>
          </div>
          {liveStatus()}
        </>
      ),
      primary: ['Print this test sheet', canPrint, () => printTest(true)],
    }),
    waiting: () => ({
      body: (
        <>
          <span className="cal-mark" aria-hidden="true">
            ▤
          </span>
          {stepHeading('Wait for your test sheet')}
          <p>
            One copy was sent to the printer.
            <br />
            Wait for it to come out and let the ink dry.
          </p>
          <p className="field-note">The system confirmed submission, not physical completion.</p>
        </>
      ),
      primary: ['My sheet is ready', tested, () => setStep(isRuler ? 'measure' : 'check')],
    }),
    check: () => ({
      body: (
        <>
          {stepHeading('How does your sample fit?')}
          <p>Cut one sample with your equipment. Choose what you see.</p>
          <div className="cal-result-grid">
            {FIT_RESULTS.map(([result, label]) => (
              <button
                key={result}
                type="button"
                className="cal-fit-choice"
                aria-pressed={lastFit === result ? 'true' : 'false'}
                disabled={locked || !tested}
                onClick={() => chooseFit(result)}
              >
                <CutLineIllustration result={result} />
                <strong>{label}</strong>
              </button>
            ))}
          </div>
          <button type="button" className="cal-link" disabled={locked || !tested} onClick={() => setStep('measure')}>
            I know the exact size — measure it
          </button>
          <p className="field-note">
            Size is right but a white edge remains? Check image bleed in the template. Scaling cannot repair missing artwork.
          </p>
        </>
      ),
      primary: ['Choose a result', false, null],
    }),
    measure: () => ({
      body: (
        <>
          {stepHeading(isRuler ? 'Check the printed ruler' : 'Measure your template')}
          {measurementPanel}
        </>
      ),
      primary:
        measurement.direction === 'keep'
          ? ['The size is right', tested && !measurement.problem, goToSave]
          : [
              'Preview corrected size',
              tested && !measurement.problem,
              () => {
                changeScale(measurement.scale);
                setStep('preview');
              },
            ],
    }),
    adjust: () => ({
      body: (
        <>
          {stepHeading(lastFit === 'small' ? 'Make the print a little larger' : 'Make the print a little smaller')}
          <p>Adjust the print size, then review and print another sample.</p>
          {previewPanel}
          <button
            type="button"
            className="cal-link"
            disabled={locked}
            onClick={() => {
              restorePrinted();
              setStep('measure');
            }}
          >
            I know the exact size — calculate it for me
          </button>
        </>
      ),
      primary: ['Review test sheet', previewCurrent && !adjustmentProblem, () => setStep('preview')],
    }),
    position: () => ({
      body: (
        <>
          {stepHeading('Move the print into place')}
          <p>Keep the size. Move the design toward the correct position.</p>
          <div className="cal-edges">
            {sheetStage}
            <div className="cal-position-controls">
              {[
                ['Move left', 'offsetXmm', -MOVE_STEP_MM],
                ['Move right', 'offsetXmm', MOVE_STEP_MM],
                ['Move up', 'offsetYmm', -MOVE_STEP_MM],
                ['Move down', 'offsetYmm', MOVE_STEP_MM],
              ].map(([label, axis, delta]) => (
                <button
                  key={label}
                  type="button"
                  className="button"
                  disabled={locked || !canMove(axis, delta)}
                  onClick={() => moveBy(axis, delta)}
                >
                  {label}
                </button>
              ))}
              <p className="field-note">
                {`0 means no extra shift. Printer margins stay the same. Each tap moves ${lengthText(MOVE_STEP_MM)}.`}
              </p>
              {[
                ['cal-offset-x', 'Horizontal (+ right)', 'offsetXmm'],
                ['cal-offset-y', 'Vertical (+ down)', 'offsetYmm'],
              ].map(([id, label, axis]) => (
                <div className="field" key={id}>
                  <label htmlFor={id}>{`${label}, ${unit}`}</label>
                  <LengthInput
                    id={id}
                    value={String(adjustment[axis])}
                    disabled={locked}
                    onChange={(mm) => setAdjustment((current) => ({ ...current, [axis]: mm }))}
                  />
                </div>
              ))}
            </div>
          </div>
          {liveStatus()}
        </>
      ),
      primary: ['Review test sheet', previewCurrent && !adjustmentProblem, () => setStep('preview')],
    }),
    save: () => ({
      body: (
        <>
          <span className="cal-mark" aria-hidden="true">
            ✓
          </span>
          {stepHeading(isRuler ? 'Save the size you checked' : 'Your sample fits. Save these settings.')}
          <p>{isRuler ? 'You confirmed the printed ruler matches a real ruler.' : 'You checked the print and tried your cutter.'}</p>
          <p className="cal-save-summary">
            {draft?.printerName}
            <br />
            {`${paperName} · Print size ${percentText(printedTest?.adjustment.scalePercent ?? adjustment.scalePercent)}`}
          </p>
          <div className="field">
            <label htmlFor="cal-preset-name">Preset name</label>
            <input
              id="cal-preset-name"
              type="text"
              maxLength={100}
              value={presetName}
              disabled={locked}
              onChange={(event) => setPresetName(event.target.value)}
            />
          </div>
          <p className="field-note">{updateTarget ? `Updates “${updateTarget.name}”.` : 'Saves a new preset.'}</p>
          {sourceKind === 'preset' ? (
            <button type="button" className="cal-link" disabled={locked} onClick={() => setSaveAsCopy((copy) => !copy)}>
              {saveAsCopy ? 'Update the original instead' : 'Save a copy instead'}
            </button>
          ) : null}
          <p className="cal-save-guidance">
            {'Use this preset with the same printer and paper. '}
            {isRuler
              ? 'Before making magnets or buttons, preview your template and test one cut.'
              : 'Preview and test again if you change your template or equipment.'}
            {printedTest?.acceptedClipping ? ' Saving also keeps the tested edge crop for automatic printing.' : ''}
          </p>
        </>
      ),
      primary: [updateTarget ? 'Update preset' : 'Save preset', presetName.trim() !== '' && tested, save],
    }),
    done: () => ({
      body: (
        <>
          <span className="cal-mark" aria-hidden="true">
            ✓
          </span>
          {stepHeading('Your preset is ready')}
          <p>
            <strong>{savedPreset?.name}</strong>
          </p>
          <p>
            {isRuler
              ? 'Next, print your magnet template and try your cutter. The ruler checks size; your template may still need a position or bleed adjustment.'
              : 'Choose this preset for the same printer, paper, template and equipment.'}
          </p>
          <p className="field-note">Changed your setup? Run this check again.</p>
        </>
      ),
      primary: ['Done', true, close],
    }),
  };

  const view = views[step]();
  const [primaryLabel, primaryEnabled, primaryAction] = view.primary;
  const [number, title] = STEPS[step];
  const backHidden = step === 'intro' || step === 'done';

  return (
    <dialog ref={dialogRef} className="about-dialog calibration-dialog cal-steady" aria-label="Calibrate my printer">
      <header className="cal-steady-header">
        <div>
          <h1>Calibrate print size</h1>
          <small>CORVANTA Print</small>
        </div>
        <button type="button" className="dialog-close" aria-label="Close calibration" disabled={operating} onClick={close}>
          ×
        </button>
      </header>
      <div className="cal-steady-progress" aria-label="Calibration progress">
        <span>{number === 0 ? 'Start here' : `${number} of 6`}</span>
        <span aria-live="polite">{busyLabel ? `${busyLabel}…` : title}</span>
        <progress value={number} max={6} />
      </div>
      <div className="cal-body" ref={body}>
        {blocked || errorText || unconfirmed ? (
          <div className="cal-feedback">
            {blocked ? (
              <div className="notice warning" role="status">
                <span>Stop automatic printing before starting this test.</span>
              </div>
            ) : null}
            {errorText ? (
              <div className="notice error" role="alert">
                <span>{errorText}</span>
              </div>
            ) : null}
            {unconfirmed ? (
              <div className="notice warning" role="status">
                <span>The last print was not confirmed. Check the printer and its queue before trying again.</span>
                <button type="button" className="button" disabled={locked} onClick={() => setUnconfirmed(false)}>
                  I checked the queue
                </button>
              </div>
            ) : null}
          </div>
        ) : null}
        {view.body}
      </div>
      <footer className="cal-footer">
        <button type="button" className="cal-link cal-cancel" disabled={operating} onClick={close}>
          {step === 'done' ? 'Close' : 'Cancel'}
        </button>
        <button
          type="button"
          className="button cal-back"
          style={backHidden ? { visibility: 'hidden' } : undefined}
          disabled={locked}
          onClick={back}
        >
          Back
        </button>
        <button
          type="button"
          className="button primary cal-next"
          disabled={locked || !primaryEnabled}
          onClick={primaryAction ?? undefined}
        >
          {primaryLabel}
        </button>
      </footer>
      {sheetSizeFile ? (
        <SheetSizeDialog
          filePath={sheetSizeFile}
          preset={draft}
          onePageOnly
          onApply={applySheetSize}
          onClose={() => setSheetSizeFile(null)}
        />
      ) : null}
      {missingPreset ? (
        <PrinterQueueDialog
          preset={missingPreset}
          printers={printers}
          onRefresh={refreshPrinters}
          onChoose={chooseCurrentPrinter}
          onClose={() => {
            setMissingPreset(null);
            if (!draftToDiscard.current) close();
          }}
        />
      ) : null}
    </dialog>
  );
}
