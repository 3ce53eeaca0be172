// The calibration wizard: one test sheet printed on a working copy of a preset, measured, corrected
// and printed again until it fits, then saved into the preset or a new one. The saved preset is
// never touched here: the back end's calibration commands hold the draft and check every save.
import { useCallback, useEffect, useMemo, useReducer, useRef } from 'react';
import * as api from './api.js';
import { adjustmentCheck, adjustmentNumbers, measurementRule, percentText, toNumber } from './calibration.js';
import { LiveStatus, MeasurementPanel, SheetStage, SizeControl } from './CalibrationPanels.jsx';
import {
  AdjustStep,
  CheckStep,
  DoneStep,
  EdgesStep,
  IntroStep,
  MeasureStep,
  PaperStep,
  PositionStep,
  PreviewStep,
  PrinterStep,
  SaveStep,
  SourceStep,
  WaitingStep,
} from './CalibrationSteps.jsx';
import { currentTestKey, initialWizardState, SCALE_STEP, wizardReducer } from './calibrationWizardState.js';
import { PrinterQueueDialog } from './PrinterQueueDialog.jsx';
import { SheetSizeDialog } from './SheetSizeDialog.jsx';
import { rounded, toUnit, useUnits } from './units.jsx';
import { useModalDialog } from './widgets.jsx';

export const PREVIEW_DELAY_MS = 300;
const PREVIEW_STEPS = ['preview', 'adjust', 'position', 'edges'];
const SIZE_FAILURE = /exceeds|resolution|dpi|metadata|larger|size/i;
const NO_PRINT_SIZE = /dpi|physical.*metadata/i;
const MEASUREMENT_FIELDS = ['targetWidth', 'measuredWidth', 'targetHeight', 'measuredHeight'];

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

const STEP_VIEWS = {
  intro: IntroStep,
  printer: PrinterStep,
  paper: PaperStep,
  source: SourceStep,
  preview: PreviewStep,
  edges: EdgesStep,
  waiting: WaitingStep,
  check: CheckStep,
  measure: MeasureStep,
  adjust: AdjustStep,
  position: PositionStep,
  save: SaveStep,
  done: DoneStep,
};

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
  const [state, dispatch] = useReducer(wizardReducer, { initialPreset, createNew, presetCount: presets.length }, initialWizardState);
  const { step, sourceKind, selectedSourceId, draft, adjustment, testSheet, rulerFacts, pickedTemplate } = state;
  const { prepared, previewLoading, previewError, printedTest, busyLabel, operating, unconfirmed } = state;

  // Kept outside the rendered state: read by work that runs after the render it started in.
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
  const key = currentTestKey(state);
  currentKey.current = key;
  const tested = Boolean(printedTest && printedTest.key === key);
  const adjustmentProblem = adjustmentCheck(adjustment);
  const locked = operating || blocked;
  const previewCurrent = Boolean(prepared && prepared.key === key && !previewLoading && !previewError);
  const fits = prepared?.document?.fits;
  const colorGateOpen =
    draft?.colorManagement?.mode !== 'application' || Boolean(draft?.colorManagement?.driverColorManagementDisabled);
  const updateTarget =
    sourceKind === 'preset' && !state.saveAsCopy ? presets.find((p) => p.id === selectedSourceId) : undefined;
  const baseScale = printedTest ? printedTest.adjustment.scalePercent : toNumber(adjustment.scalePercent);
  const measurement = measurementRule(
    baseScale,
    state.targetWidth,
    state.measuredWidth,
    state.targetHeight,
    state.measuredHeight,
  );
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
      enqueue(() => api.calibrationDiscard(id)).catch(() => {});
    },
    [enqueue],
  );

  const releaseImageUrl = () => {
    if (previewUrl.current) URL.revokeObjectURL(previewUrl.current);
    previewUrl.current = null;
  };

  // Every event that resets the preview also forgets what the refs hold of it.
  const forgetPreview = () => {
    previewGeneration.current += 1;
    lastSignature.current = null;
    releaseImageUrl();
  };

  const runOperation = async (label, action) => {
    if (inProgress.current || blockedRef.current) return;
    inProgress.current = true;
    previewGeneration.current += 1;
    dispatch({ type: 'operationStarted', label });
    try {
      await enqueue(action);
    } catch (failure) {
      if (open.current) dispatch({ type: 'operationFailed', text: failureText(failure) });
    } finally {
      inProgress.current = false;
      dispatch({ type: 'operationEnded', open: open.current });
    }
  };

  const chooseRuler = (ruler) => {
    forgetPreview();
    const facts = { path: ruler.path, expectedLengthMm: ruler.expectedLengthMm };
    dispatch({ type: 'testSheetChosen', path: ruler.path, facts, targetWidth: rounded(toUnit(facts.expectedLengthMm, unit), 4) });
  };

  const beginDraft = async (presetId, printerId, sourceId) => {
    const record = await api.calibrationBegin(presetId, printerId);
    if (!open.current) {
      api.calibrationDiscard(record.id).catch(() => {});
      return;
    }
    const previous = draftToDiscard.current;
    draftToDiscard.current = record.id;
    forgetPreview();
    dispatch({ type: 'draftBegun', record, sourceId });
    discardDraft(previous);
  };

  const chooseSourceRow = (id) => {
    if (sourceKind === 'preset') {
      const preset = presets.find((p) => p.id === id);
      if (!preset) return;
      if (!printers.some((printer) => printer.id === preset.printerId)) {
        previewGeneration.current += 1;
        dispatch({ type: 'missingPresetFound', preset });
        return;
      }
      runOperation('Preparing printer', () => beginDraft(id, null, id));
    } else {
      runOperation('Preparing printer', () => beginDraft(null, id, id));
    }
  };

  const chooseCurrentPrinter = (printerId) => {
    const preset = state.missingPreset;
    dispatch({ type: 'missingPresetClosed' });
    runOperation('Preparing current printer', () => beginDraft(preset.id, printerId, preset.id));
  };

  const switchSourceKind = (kind) => {
    if (kind === sourceKind) return;
    runOperation('Changing printer source', async () => {
      const old = draftToDiscard.current;
      draftToDiscard.current = null;
      forgetPreview();
      dispatch({ type: 'sourceKindSwitched', kind });
      discardDraft(old);
    });
  };

  const openPrinterSettings = () =>
    runOperation('Opening printer settings', async () => {
      const answer = await api.calibrationSettings(draftId);
      if (!open.current) return;
      const resetPreview = answer.saved || !answer.preset?.settingsReady;
      if (resetPreview) forgetPreview();
      dispatch({ type: 'draftChanged', record: answer.preset, resetPreview });
      if (isRuler && answer.saved) {
        const ruler = await api.calibrationRuler(draftId, unit);
        if (open.current) chooseRuler(ruler);
      }
      if (open.current) dispatch({ type: 'stepChosen', step: 'paper' });
    });

  const confirmDriverColor = (disabled) =>
    runOperation('Updating working color settings', async () => {
      const record = await api.calibrationConfirmDriverColor(draftId, disabled);
      if (!open.current) return;
      forgetPreview();
      dispatch({ type: 'draftChanged', record, resetPreview: true });
    });

  const useRuler = () =>
    runOperation('Preparing ruler', async () => {
      const ruler = await api.calibrationRuler(draftId, unit);
      if (open.current) chooseRuler(ruler);
    });

  const useTemplate = () =>
    runOperation('Choosing template', async () => {
      const path = await api.pickFile();
      if (!path || !open.current) return;
      forgetPreview();
      dispatch({ type: 'templatePicked', path });
    });

  const applySheetSize = (result) => {
    forgetPreview();
    dispatch({ type: 'sheetSizeApplied', path: result.path });
  };

  const openSheetSize = () => dispatch({ type: 'sheetSizeOpened' });

  // The preview pipeline: one request 300 ms after the inputs last changed, answered only while
  // it is still the newest and its test key still the current one.
  useEffect(() => {
    const wanted =
      !state.sheetSizeFile &&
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
    dispatch({ type: 'previewRequested' });
    const timer = setTimeout(() => {
      fired = true;
      enqueue(async () => {
        if (generation !== previewGeneration.current || !open.current) return;
        try {
          const result = await api.calibrationPrepare({ ...frozen, expectedPreset: lastSignature.current });
          if (generation !== previewGeneration.current || !open.current || currentKey.current !== frozenKey) return;
          lastSignature.current = result.trial?.expectedPreset ?? null;
          releaseImageUrl();
          previewUrl.current = URL.createObjectURL(new Blob([Uint8Array.from(result.png ?? [])], { type: 'image/png' }));
          dispatch({ type: 'previewPrepared', key: frozenKey, result, image: previewUrl.current });
        } catch (failure) {
          if (generation !== previewGeneration.current || !open.current) return;
          dispatch({ type: 'previewFailed', text: previewFailureText(failure) });
        }
      }).catch(() => {});
    }, PREVIEW_DELAY_MS);
    return () => {
      if (fired) return;
      clearTimeout(timer);
      if (previewGeneration.current === generation) {
        previewGeneration.current += 1;
        dispatch({ type: 'previewCancelled' });
      }
    };
    // The inputs the pipeline looks at; everything else is read as it is then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, step, busyLabel, blocked, state.retryCount, state.sheetSizeFile]);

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
    dispatch({ type: 'scaleChanged', scale });
  };
  const stepScale = (delta) => {
    previewGeneration.current += 1;
    dispatch({ type: 'scaleStepped', delta });
  };

  const restorePrinted = () => {
    if (!printedTest) return;
    previewGeneration.current += 1;
    dispatch({ type: 'printedRestored' });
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
        job = await api.printFile({
          filePath: testSheet,
          presetId: draftId,
          acceptMarginClipping: acceptClipping,
          copies: 1,
          calibration: trial,
        });
        if (job?.status !== 'submitted') throw job?.message || 'Submission was not confirmed. Check the printer queue.';
      } catch (failure) {
        if (open.current) dispatch({ type: 'printUnconfirmed' });
        throw failure;
      }
      if (!open.current) return;
      // What the printed sheet accepted is what the save keeps, whatever preview came after it.
      dispatch({
        type: 'testPrinted',
        printedTest: { key: preparedKey, jobId: job.id, adjustment: printed, acceptedClipping: acceptClipping },
      });
      onJob?.(job);
    });
  };

  const goToSave = () => {
    if (!tested) return;
    const name = updateTarget ? updateTarget.name : `${draft?.printerName ?? ''} · ${isRuler ? 'Size checked' : 'Magnets'}`;
    dispatch({ type: 'saveBegun', name });
  };

  const chooseFit = (result) => {
    if (result === 'perfect') {
      dispatch({ type: 'fitChosen', result });
      goToSave();
      return;
    }
    if (result !== 'shift') previewGeneration.current += 1;
    dispatch({ type: 'fitChosen', result });
  };

  const save = () =>
    runOperation('Saving your preset', async () => {
      if (!tested) throw 'Print and check the current settings first.';
      const answer = await api.calibrationSave({
        jobId: printedTest.jobId,
        name: state.presetName.trim(),
        acceptFutureClipping: printedTest.acceptedClipping,
        updatePresetId: updateTarget ? updateTarget.id : null,
      });
      saved.current = answer;
      const id = draftToDiscard.current;
      draftToDiscard.current = null;
      discardDraft(id);
      if (!open.current) return;
      dispatch({ type: 'saved', preset: answer });
    });

  const back = () => {
    if (['measure', 'adjust', 'position', 'save'].includes(step) && !(step === 'measure' && isRuler) && printedTest)
      previewGeneration.current += 1;
    dispatch({ type: 'back' });
  };

  // --- shown on several steps ---
  const sheetStage = (
    <SheetStage image={state.previewImage} current={previewCurrent} loading={previewLoading} error={previewError} fits={fits} />
  );
  const liveStatus = (
    <LiveStatus
      adjustmentProblem={adjustmentProblem}
      loading={previewLoading}
      error={previewError}
      prepared={Boolean(prepared && prepared.key === key)}
      fits={fits}
      locked={locked}
      onRetry={() => dispatch({ type: 'previewRetried' })}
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
      {liveStatus}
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
        onClick={() => dispatch({ type: 'stepChosen', step: 'paper' })}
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
      texts={MEASUREMENT_FIELDS.map((field) => state[field])}
      setters={MEASUREMENT_FIELDS.map((field) => (text) => dispatch({ type: 'measurementEntered', field, text }))}
      disabled={locked || !tested}
      measurement={measurement}
    />
  );

  const canPrint = previewCurrent && !adjustmentProblem && fits === true && !unconfirmed;
  const goTo = (next) => () => dispatch({ type: 'stepChosen', step: next });

  // The primary button of each step: label, enabled, action.
  const primaryOf = () => {
    switch (step) {
      case 'intro':
        return ['Let’s start', true, goTo('printer')];
      case 'printer':
        return ['Next: paper settings', Boolean(draft), goTo('paper')];
      case 'paper':
        return ['Next: test sheet', settingsReady && colorGateOpen, goTo('source')];
      case 'source':
        return ['Preview test sheet', Boolean(testSheet) && settingsReady && colorGateOpen, goTo('preview')];
      case 'preview':
        if (!isRuler && (fits === false || SIZE_FAILURE.test(previewError))) return ['Choose file size', true, openSheetSize];
        if (prepared?.document?.requiresClipping) return ['Review edges & print', canPrint, goTo('edges')];
        return ['Print one test sheet', canPrint, () => printTest(false)];
      case 'edges':
        return ['Print this test sheet', canPrint, () => printTest(true)];
      case 'waiting':
        return ['My sheet is ready', tested, goTo(isRuler ? 'measure' : 'check')];
      case 'check':
        return ['Choose a result', false, null];
      case 'measure':
        if (measurement.direction === 'keep') return ['The size is right', tested && !measurement.problem, goToSave];
        return [
          'Preview corrected size',
          tested && !measurement.problem,
          () => {
            changeScale(measurement.scale);
            dispatch({ type: 'stepChosen', step: 'preview' });
          },
        ];
      case 'adjust':
      case 'position':
        return ['Review test sheet', previewCurrent && !adjustmentProblem, goTo('preview')];
      case 'save':
        return [updateTarget ? 'Update preset' : 'Save preset', state.presetName.trim() !== '' && tested, save];
      default:
        return ['Done', true, close];
    }
  };

  const StepView = STEP_VIEWS[step];
  const stepProps = {
    headingRef: heading,
    state,
    dispatch,
    presets,
    printers,
    locked,
    unit,
    lengthText,
    draft,
    colorGateOpen,
    isRuler,
    fits,
    paperName,
    updateTarget,
    sheetStage,
    liveStatus,
    previewPanel,
    measurementPanel,
    adjustment,
    lastFit: state.lastFit,
    savedPreset: state.savedPreset,
    disabled: locked || !tested,
    scaleText: percentText(printedTest?.adjustment.scalePercent ?? adjustment.scalePercent),
    onSwitchKind: switchSourceKind,
    onRefresh: refreshPrinters ? () => runOperation('Looking for printers', refreshPrinters) : null,
    onChoose: chooseSourceRow,
    onOpenSettings: openPrinterSettings,
    onConfirmColor: confirmDriverColor,
    onUseRuler: useRuler,
    onUseTemplate: useTemplate,
    onFit: chooseFit,
    onMeasure: goTo('measure'),
    onCalculate: () => {
      restorePrinted();
      dispatch({ type: 'stepChosen', step: 'measure' });
    },
  };
  const [primaryLabel, primaryEnabled, primaryAction] = primaryOf();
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
        {blocked || state.errorText || unconfirmed ? (
          <div className="cal-feedback">
            {blocked ? (
              <div className="notice warning" role="status">
                <span>Stop automatic printing before starting this test.</span>
              </div>
            ) : null}
            {state.errorText ? (
              <div className="notice error" role="alert">
                <span>{state.errorText}</span>
              </div>
            ) : null}
            {unconfirmed ? (
              <div className="notice warning" role="status">
                <span>The last print was not confirmed. Check the printer and its queue before trying again.</span>
                <button type="button" className="button" disabled={locked} onClick={() => dispatch({ type: 'queueChecked' })}>
                  I checked the queue
                </button>
              </div>
            ) : null}
          </div>
        ) : null}
        <StepView {...stepProps} />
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
      {state.sheetSizeFile ? (
        <SheetSizeDialog
          filePath={state.sheetSizeFile}
          preset={draft}
          onePageOnly
          onApply={applySheetSize}
          onClose={() => dispatch({ type: 'sheetSizeClosed' })}
        />
      ) : null}
      {state.missingPreset ? (
        <PrinterQueueDialog
          preset={state.missingPreset}
          printers={printers}
          onRefresh={refreshPrinters}
          onChoose={chooseCurrentPrinter}
          onClose={() => {
            dispatch({ type: 'missingPresetClosed' });
            if (!draftToDiscard.current) close();
          }}
        />
      ) : null}
    </dialog>
  );
}
