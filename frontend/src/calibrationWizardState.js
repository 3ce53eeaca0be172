// The calibration wizard's rendered state and the events that change it, as one reducer. What is
// not rendered (the serial chain, the preview generation, the open flag, the last signature) stays
// in the wizard's refs; the one rule of the preview pipeline that lives in the rendered state, that
// an answer counts only for the test key it was asked for, is kept here.
import { adjustmentDefaults, round4, testKey, toNumber } from './calibration.js';

export const SCALE_STEP = 0.5;

const NO_MEASUREMENTS = { measuredWidth: '', targetHeight: '', measuredHeight: '' };

export function initialWizardState({ initialPreset, createNew, presetCount }) {
  return {
    step: 'intro',
    sourceKind: !createNew && presetCount ? 'preset' : 'printer',
    selectedSourceId: '',
    search: '',
    page: 0,
    draft: null,
    adjustment: adjustmentDefaults(initialPreset),
    testSheet: '',
    rulerFacts: null,
    pickedTemplate: '',
    prepared: null,
    previewImage: null,
    previewLoading: false,
    previewError: '',
    retryCount: 0,
    printedTest: null,
    busyLabel: '',
    operating: false,
    errorText: '',
    unconfirmed: false,
    lastFit: '',
    targetWidth: '',
    ...NO_MEASUREMENTS,
    presetName: '',
    saveAsCopy: false,
    sheetSizeFile: null,
    missingPreset: null,
    savedPreset: null,
  };
}

export function currentTestKey(state) {
  return testKey(state.testSheet, state.draft?.id ?? '', state.adjustment);
}

function withPreviewReset(state) {
  return { ...state, prepared: null, printedTest: null, previewImage: null, previewError: '', previewLoading: false };
}

// A new test sheet (or none): the preview and the measurements start again.
function withTestSheet(state, path, facts, targetWidth) {
  return {
    ...withPreviewReset(state),
    pickedTemplate: !path || facts ? '' : state.pickedTemplate,
    testSheet: path,
    rulerFacts: facts,
    targetWidth: facts ? targetWidth : '',
    ...NO_MEASUREMENTS,
    lastFit: '',
  };
}

function withScale(state, scale) {
  const scalePercent = typeof scale === 'function' ? scale(state.adjustment.scalePercent) : scale;
  return { ...state, adjustment: { ...state.adjustment, scalePercent }, ...NO_MEASUREMENTS };
}

function withPrintedRestored(state) {
  return state.printedTest ? { ...state, adjustment: state.printedTest.adjustment } : state;
}

const BACK = {
  printer: (state) => ({ ...state, step: 'intro' }),
  paper: (state) => ({ ...state, step: 'printer' }),
  source: (state) => ({ ...state, step: 'paper' }),
  preview: (state) => ({ ...state, step: 'source' }),
  edges: (state) => ({ ...state, step: 'preview' }),
  waiting: (state) => ({ ...state, step: 'preview' }),
  check: (state) => ({ ...state, step: 'waiting' }),
  measure: (state) => (state.rulerFacts ? { ...state, step: 'waiting' } : toCheck(state)),
  adjust: (state) => toCheck(state),
  position: (state) => toCheck(state),
  save: (state) => toCheck(state),
};

function toCheck(state) {
  return { ...withPrintedRestored(state), step: 'check' };
}

const REDUCERS = {
  stepChosen: (state, { step }) => ({ ...state, step }),
  back: (state) => (BACK[state.step] ?? ((s) => s))({ ...state, errorText: '' }),

  sourceKindSwitched: (state, { kind }) =>
    withTestSheet(
      {
        ...state,
        sourceKind: kind,
        selectedSourceId: '',
        search: '',
        page: 0,
        draft: null,
        adjustment: adjustmentDefaults(null),
      },
      '',
      null,
    ),
  searchChanged: (state, { text }) => ({ ...state, search: text, page: 0 }),
  pageChanged: (state, { page }) => ({ ...state, page }),
  missingPresetFound: (state, { preset }) => ({ ...state, missingPreset: preset }),
  missingPresetClosed: (state) => ({ ...state, missingPreset: null }),

  draftBegun: (state, { record, sourceId }) =>
    withTestSheet(
      { ...state, draft: record, selectedSourceId: sourceId, saveAsCopy: false, adjustment: adjustmentDefaults(record) },
      '',
      null,
    ),
  draftChanged: (state, { record, resetPreview }) => {
    const next = { ...state, draft: record };
    return resetPreview ? withPreviewReset(next) : next;
  },

  testSheetChosen: (state, { path, facts, targetWidth }) => withTestSheet(state, path, facts, targetWidth),
  templatePicked: (state, { path }) => ({ ...withTestSheet(state, '', null), pickedTemplate: path, sheetSizeFile: path }),
  sheetSizeOpened: (state) => ({ ...state, sheetSizeFile: state.pickedTemplate || state.testSheet }),
  sheetSizeClosed: (state) => ({ ...state, sheetSizeFile: null }),
  sheetSizeApplied: (state, { path }) => ({
    ...withTestSheet({ ...state, sheetSizeFile: null }, path, null),
    pickedTemplate: state.sheetSizeFile,
  }),

  previewReset: (state) => withPreviewReset(state),
  previewRequested: (state) => ({ ...state, previewLoading: true, previewError: '' }),
  previewCancelled: (state) => ({ ...state, previewLoading: false }),
  // An answer counts only for the test key it was asked for.
  previewPrepared: (state, { key, result, image }) =>
    key === currentTestKey(state) ? { ...state, prepared: { ...result, key }, previewImage: image, previewLoading: false } : state,
  previewFailed: (state, { text }) => ({ ...state, previewLoading: false, previewError: text }),
  previewRetried: (state) => ({ ...state, previewError: '', retryCount: state.retryCount + 1 }),

  operationStarted: (state, { label }) => ({ ...state, operating: true, previewLoading: false, busyLabel: label, errorText: '' }),
  operationFailed: (state, { text }) => ({ ...state, errorText: text }),
  operationEnded: (state, { open }) => ({ ...state, operating: false, busyLabel: open ? '' : state.busyLabel }),

  scaleChanged: (state, { scale }) => withScale(state, scale),
  scaleStepped: (state, { delta }) => withScale(state, (scale) => round4(toNumber(scale) + delta)),
  offsetMoved: (state, { axis, delta }) => ({
    ...state,
    adjustment: { ...state.adjustment, [axis]: round4(toNumber(state.adjustment[axis]) + delta) },
  }),
  offsetChanged: (state, { axis, value }) => ({ ...state, adjustment: { ...state.adjustment, [axis]: value } }),
  printedRestored: (state) => withPrintedRestored(state),

  testPrinted: (state, { printedTest }) => ({ ...state, printedTest, ...NO_MEASUREMENTS, lastFit: '', step: 'waiting' }),
  printUnconfirmed: (state) => ({ ...state, unconfirmed: true }),
  queueChecked: (state) => ({ ...state, unconfirmed: false }),

  measurementEntered: (state, { field, text }) => ({ ...state, [field]: text }),
  fitChosen: (state, { result }) => {
    const chosen = { ...state, lastFit: result };
    if (result === 'shift') return { ...chosen, step: 'position' };
    if (result === 'small' || result === 'large') {
      const delta = result === 'small' ? SCALE_STEP : -SCALE_STEP;
      return { ...withScale(chosen, (scale) => round4(toNumber(scale) + delta)), step: 'adjust' };
    }
    return chosen;
  },
  saveBegun: (state, { name }) => ({ ...state, presetName: name.slice(0, 100), step: 'save' }),
  presetNameChanged: (state, { name }) => ({ ...state, presetName: name }),
  saveAsCopyToggled: (state) => ({ ...state, saveAsCopy: !state.saveAsCopy }),
  saved: (state, { preset }) => ({ ...state, savedPreset: preset, step: 'done' }),
};

export function wizardReducer(state, action) {
  const reduce = REDUCERS[action.type];
  if (!reduce) throw new Error(`Unknown calibration wizard event: ${action.type}`);
  return reduce(state, action);
}
