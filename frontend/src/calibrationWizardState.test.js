import { describe, expect, it } from 'vitest';
import { testKey } from './calibration.js';
import { currentTestKey, initialWizardState, wizardReducer } from './calibrationWizardState.js';

const draft = { id: 'caldraft-1', printerName: 'photo', settingsReady: true, scalePercent: 98, offsetXMm: 1, offsetYMm: 0 };
const start = initialWizardState({ initialPreset: null, createNew: false, presetCount: 1 });
const withDraft = wizardReducer(start, { type: 'draftBegun', record: draft, sourceId: 'p1' });
const ruler = { path: '/res/ruler.pdf', expectedLengthMm: 100 };
const onRuler = wizardReducer(withDraft, { type: 'testSheetChosen', path: ruler.path, facts: ruler, targetWidth: '100' });
const rulerKey = testKey(ruler.path, draft.id, onRuler.adjustment);
const prepared = { png: [1], document: { fits: true, requiresClipping: false }, trial: { expectedPreset: 's' } };
const previewing = wizardReducer({ ...onRuler, step: 'preview' }, { type: 'previewRequested' });
const shown = wizardReducer(previewing, { type: 'previewPrepared', key: rulerKey, result: prepared, image: 'blob:1' });
const printedTest = { key: rulerKey, jobId: 'job-1', adjustment: { scalePercent: 98, offsetXmm: 1, offsetYmm: 0 }, acceptedClipping: false };
const printed = wizardReducer({ ...shown, measuredWidth: '99' }, { type: 'testPrinted', printedTest });
const moved = wizardReducer({ ...printed, step: 'adjust' }, { type: 'scaleChanged', scale: 101 });

// (name, state, action) → the fields of the next state that the event sets; every other field
// stays as it was.
const rows = [
  ['a preset user starts from presets', start, { type: 'stepChosen', step: 'printer' }, { step: 'printer' }],
  [
    'a draft brings its adjustment and clears the test sheet',
    { ...start, testSheet: '/old.pdf', saveAsCopy: true },
    { type: 'draftBegun', record: draft, sourceId: 'p1' },
    { draft, selectedSourceId: 'p1', saveAsCopy: false, testSheet: '', adjustment: { scalePercent: 98, offsetXmm: 1, offsetYmm: 0 } },
  ],
  [
    'switching the source forgets the draft and the search',
    { ...withDraft, search: 'ph', page: 2 },
    { type: 'sourceKindSwitched', kind: 'printer' },
    { sourceKind: 'printer', draft: null, search: '', page: 0, selectedSourceId: '', adjustment: { scalePercent: 100, offsetXmm: 0, offsetYmm: 0 } },
  ],
  ['a search goes back to page one', { ...start, page: 3 }, { type: 'searchChanged', text: 'x' }, { search: 'x', page: 0 }],
  [
    'a ruler is the test sheet with its length as the target',
    withDraft,
    { type: 'testSheetChosen', path: ruler.path, facts: ruler, targetWidth: '100' },
    { testSheet: ruler.path, rulerFacts: ruler, targetWidth: '100', pickedTemplate: '' },
  ],
  [
    'a picked template opens the sheet-size dialog',
    onRuler,
    { type: 'templatePicked', path: '/t.pdf' },
    { testSheet: '', rulerFacts: null, targetWidth: '', pickedTemplate: '/t.pdf', sheetSizeFile: '/t.pdf' },
  ],
  [
    'an applied sheet size keeps the picked template beside the sized copy',
    { ...withDraft, pickedTemplate: '/t.pdf', sheetSizeFile: '/t.pdf' },
    { type: 'sheetSizeApplied', path: '/sized.pdf' },
    { testSheet: '/sized.pdf', pickedTemplate: '/t.pdf', sheetSizeFile: null },
  ],
  ['a preview request shows the loading line', onRuler, { type: 'previewRequested' }, { previewLoading: true, previewError: '' }],
  [
    'an answer for the current test key is shown',
    previewing,
    { type: 'previewPrepared', key: rulerKey, result: prepared, image: 'blob:1' },
    { prepared: { ...prepared, key: rulerKey }, previewImage: 'blob:1', previewLoading: false },
  ],
  [
    'an answer for an older test key is dropped',
    previewing,
    { type: 'previewPrepared', key: testKey(ruler.path, draft.id, { scalePercent: 50 }), result: prepared, image: 'blob:0' },
    {},
  ],
  [
    'a failed preview shows its text',
    previewing,
    { type: 'previewFailed', text: 'Could not prepare this preview.' },
    { previewLoading: false, previewError: 'Could not prepare this preview.' },
  ],
  [
    'retrying clears the error and asks again',
    { ...previewing, previewLoading: false, previewError: 'x', retryCount: 1 },
    { type: 'previewRetried' },
    { previewError: '', retryCount: 2 },
  ],
  [
    'an operation stops the loading line and clears the last error',
    { ...previewing, errorText: 'old' },
    { type: 'operationStarted', label: 'Preparing ruler' },
    { operating: true, previewLoading: false, busyLabel: 'Preparing ruler', errorText: '' },
  ],
  ['a failed operation shows its text', start, { type: 'operationFailed', text: 'No printer.' }, { errorText: 'No printer.' }],
  [
    'an operation ends; its label stays after the wizard closed',
    { ...start, operating: true, busyLabel: 'Saving' },
    { type: 'operationEnded', open: false },
    { operating: false },
  ],
  [
    'a printed test clears the measurements and waits for the sheet',
    { ...shown, measuredWidth: '99', lastFit: 'small' },
    { type: 'testPrinted', printedTest },
    { printedTest, measuredWidth: '', targetHeight: '', measuredHeight: '', lastFit: '', step: 'waiting' },
  ],
  ['an unconfirmed print is remembered', shown, { type: 'printUnconfirmed' }, { unconfirmed: true }],
  ['until the user checked the queue', { ...shown, unconfirmed: true }, { type: 'queueChecked' }, { unconfirmed: false }],
  [
    'a new scale clears the measured width, not the target',
    { ...printed, targetWidth: '100', measuredWidth: '99', targetHeight: '50' },
    { type: 'scaleChanged', scale: 101 },
    { adjustment: { ...printed.adjustment, scalePercent: 101 }, measuredWidth: '', targetHeight: '', measuredHeight: '' },
  ],
  [
    '"+" adds half a percent, rounded to four decimals',
    { ...printed, adjustment: { ...printed.adjustment, scalePercent: '98.33333' } },
    { type: 'scaleStepped', delta: 0.5 },
    { adjustment: { ...printed.adjustment, scalePercent: 98.8333 } },
  ],
  [
    'a move shifts one offset',
    printed,
    { type: 'offsetMoved', axis: 'offsetYmm', delta: -0.254 },
    { adjustment: { ...printed.adjustment, offsetYmm: -0.254 } },
  ],
  [
    '"Too small" makes the print larger and goes to adjust',
    { ...printed, step: 'check' },
    { type: 'fitChosen', result: 'small' },
    { lastFit: 'small', step: 'adjust', adjustment: { ...printed.adjustment, scalePercent: 98.5 } },
  ],
  [
    '"Too large" makes it smaller',
    { ...printed, step: 'check' },
    { type: 'fitChosen', result: 'large' },
    { lastFit: 'large', step: 'adjust', adjustment: { ...printed.adjustment, scalePercent: 97.5 } },
  ],
  ['"Off-center" goes to the position step', { ...printed, step: 'check' }, { type: 'fitChosen', result: 'shift' }, { lastFit: 'shift', step: 'position' }],
  ['a perfect fit only marks the choice', { ...printed, step: 'check' }, { type: 'fitChosen', result: 'perfect' }, { lastFit: 'perfect' }],
  [
    'back from adjusting restores what was printed',
    moved,
    { type: 'back' },
    { step: 'check', adjustment: printedTest.adjustment },
  ],
  ['back from measuring a ruler waits for the sheet again', { ...printed, step: 'measure' }, { type: 'back' }, { step: 'waiting' }],
  ['back clears the error text', { ...printed, step: 'preview', errorText: 'x' }, { type: 'back' }, { step: 'source', errorText: '' }],
  ['back on the intro stays', { ...start, errorText: 'x' }, { type: 'back' }, { errorText: '' }],
  [
    'a save begins with the name cut to 100 characters',
    printed,
    { type: 'saveBegun', name: 'n'.repeat(120) },
    { presetName: 'n'.repeat(100), step: 'save' },
  ],
  [
    'a saved preset ends the wizard',
    { ...printed, step: 'save' },
    { type: 'saved', preset: { id: 'p2', name: 'Photo' } },
    { savedPreset: { id: 'p2', name: 'Photo' }, step: 'done' },
  ],
  [
    'new printer settings reset the preview when asked',
    shown,
    { type: 'draftChanged', record: { ...draft, settingsReady: false }, resetPreview: true },
    { draft: { ...draft, settingsReady: false }, prepared: null, previewImage: null, printedTest: null },
  ],
];

describe('the calibration wizard reducer', () => {
  it.each(rows)('%s', (_name, state, action, changes) => {
    expect(wizardReducer(state, action)).toEqual({ ...state, ...changes });
  });

  it('keys a test by its sheet, draft and adjustment', () => {
    expect(currentTestKey(onRuler)).toBe(rulerKey);
    expect(currentTestKey(moved)).not.toBe(rulerKey);
  });

  it('refuses an event it does not know', () => {
    expect(() => wizardReducer(start, { type: 'teleported' })).toThrow('teleported');
  });
});
