import { describe, expect, it } from 'vitest';
import { inspectionKey, printHelpText } from './manual.js';
import { colorReadinessText, copiesValid, droppedArtwork, mergeJobs, newestFirst, presetRotationCheck } from './rules.js';
import { preselectedSizing, widthOutOfRange } from './SheetSizeDialog.jsx';
import { lengthText, readUnit, sizeText } from './units.jsx';

describe('units', () => {
  it.each([
    [50, 'in', '1.969 in'],
    [50, 'cm', '5 cm'],
    [25.4, 'in', '1 in'],
  ])('%s mm in %s is %s', (mm, unit, text) => expect(lengthText(mm, unit)).toBe(text));

  it('joins a size with the multiplication sign', () => {
    expect(sizeText(215.9, 279.4, 'in')).toBe('8.5 × 11 in');
  });

  it.each([
    ['cm', 'cm'],
    ['in', 'in'],
    ['CM', 'in'],
    [null, 'in'],
  ])('a stored %s reads as %s', (stored, unit) => {
    expect(readUnit({ getItem: () => stored })).toBe(unit);
  });

  it('a storage that cannot be read gives inches', () => {
    expect(readUnit({ getItem: () => { throw new Error('denied'); } })).toBe('in');
  });
});

describe('copies', () => {
  it.each([
    ['1', true],
    ['99', true],
    [' 7 ', true],
    ['0', false],
    ['100', false],
    ['2.5', false],
    ['', false],
    ['1e1', false],
    ['-1', false],
  ])('%j is valid: %s', (text, valid) => expect(copiesValid(text)).toBe(valid));
});

const profile = { id: 'p1', name: 'Lustre', usableForPrinting: true };
const colour = (extra) => ({ colorManagement: { mode: 'application', profileId: 'p1', driverColorManagementDisabled: true, ...extra }, summary: { colorMode: 'color' } });

describe('colour readiness', () => {
  it.each([
    ['printer-managed colour is ready', { colorManagement: { mode: 'printer' } }, [], false, '', ''],
    ['profiles still loading', colour(), [], false, '', 'Loading ICC profiles…'],
    ['profiles failed', colour(), [], false, 'x', 'ICC profiles could not be loaded. Retry in the preset’s color settings.'],
    ['no profile chosen', colour({ profileId: null }), [profile], true, '', 'Choose an ICC profile in the preset’s color settings.'],
    ['profile gone', colour({ profileId: 'gone' }), [profile], true, '', 'The saved ICC profile is unavailable. Import or choose a profile in the preset’s color settings.'],
    ['profile unusable', colour(), [{ ...profile, usableForPrinting: false, incompatibilityReason: '' }], true, '', 'This ICC profile cannot be used for printing.'],
    ['driver colour on', colour({ driverColorManagementDisabled: false }), [profile], true, '', 'Confirm that printer color correction is disabled in the preset’s color settings.'],
    ['monochrome', { ...colour(), summary: { colorMode: 'monochrome' } }, [profile], true, '', 'This preset uses Black & white. Select Color in Printer settings before using an RGB ICC profile.'],
    ['ready', colour(), [profile], true, '', ''],
  ])('%s', (_, preset, profiles, loaded, error, text) => {
    expect(colorReadinessText(preset, profiles, loaded, error)).toBe(text);
  });
});

describe('print help', () => {
  const ready = {
    preset: { id: 'a', settingsReady: true },
    editorDirty: false,
    printerChanged: false,
    printersError: '',
    printer: { state: 'idle' },
    colorText: '',
    inspecting: false,
    inspectError: '',
    document: { fits: true },
    copiesText: '1',
    needsAcceptance: false,
  };
  // Every row breaks its own condition and every later row's too: its rule must still win.
  const rules = [
    ['Create a printer preset to print this artwork.', { preset: undefined }],
    ['Save or discard your preset changes first.', { editorDirty: true }],
    ['Your printer details changed. Edit and save the preset again.', { printerChanged: true }],
    ['Refresh the printer list or choose an available printer.', { printersError: 'x' }],
    ['Set your paper, color and quality in Printer settings.', { preset: { id: 'a', settingsReady: false } }],
    ['Choose an ICC profile.', { colorText: 'Choose an ICC profile.' }],
    ['Checking the artwork…', { inspecting: true }],
    ['Inspection failed.', { inspectError: 'Inspection failed.' }],
    ['The file is larger than the paper. Choose File size & fitting to place the whole sheet.', { document: { fits: false } }],
    ['Choose between 1 and 99 copies.', { copiesText: '0' }],
    ['The printer queue is stopped. Resume it in Windows and refresh.', { printer: { state: 'stopped' } }],
    ['Review and accept the clipped margins before printing.', { needsAcceptance: true }],
  ];
  it.each(rules.map(([text], at) => [text, at]))('%s', (text, at) => {
    const later = rules.slice(at + 1).map(([, broken]) => broken);
    expect(printHelpText(Object.assign({}, ready, ...later, rules[at][1]))).toBe(text);
  });

  it('says nothing when everything is ready', () => expect(printHelpText(ready)).toBe(''));

  it('has no inspection key without a preset, with a changed printer or a dirty editor', () => {
    const base = { preset: { id: 'a' }, artworkPath: '/a.pdf', printerChanged: false, editorDirty: false, colorText: '', recheck: 0 };
    expect(inspectionKey(base)).not.toBeNull();
    for (const change of [{ preset: undefined }, { artworkPath: null }, { printerChanged: true }, { editorDirty: true }]) {
      expect(inspectionKey({ ...base, ...change })).toBeNull();
    }
    expect(inspectionKey({ ...base, recheck: 1 })).not.toBe(inspectionKey(base));
  });
});

describe('job merge', () => {
  const job = (id, createdAt) => ({ id, createdAt });

  it('keeps session-only jobs the back end does not list, newest first, at most 100', () => {
    const backend = Array.from({ length: 100 }, (_, i) => job(`b${i}`, 1000 - i));
    const session = new Map([
      ['s-new', job('s-new', 5000)],
      ['s-old', job('s-old', 1)],
    ]);
    const { jobs, sessionJobs } = mergeJobs(backend, session);
    expect(jobs).toHaveLength(100);
    expect(jobs[0].id).toBe('s-new');
    expect([...sessionJobs.keys()]).toEqual(['s-new']);
  });

  it('forgets a session-only job once the back end lists it, and the extra job replaces its id', () => {
    const session = new Map([['a', job('a', 10)]]);
    const { jobs, sessionJobs } = mergeJobs([job('a', 10)], session, { id: 'a', createdAt: 10, status: 'submitted' });
    expect(sessionJobs.size).toBe(0);
    expect(jobs).toEqual([{ id: 'a', createdAt: 10, status: 'submitted' }]);
  });

  it('sorts entries without a number time as the oldest, keeping their input order', () => {
    const entries = [job('x', undefined), job('a', 5), job('y', 'soon'), job('b', 5), job('c', 9)];
    expect(newestFirst(entries).map((e) => e.id)).toEqual(['c', 'a', 'b', 'x', 'y']);
  });
});

describe('preset rotation check', () => {
  const preset = (id, printerId, w, h, ready = true) => ({ id, printerId, settingsReady: ready, summary: { paperWidthMm: w, paperHeightMm: h } });
  const presets = [
    preset('a4', 'p1', 210, 297),
    preset('a4-landscape', 'p2', 297, 210),
    preset('a4-same-printer', 'p1', 210, 297),
    preset('wide', 'p3', 210.6, 297),
    preset('unready', 'p4', 210, 297, false),
    preset('p5', 'p5', 210, 297),
  ];
  it.each([
    [[], 'Choose a saved printer preset.'],
    [['missing'], 'Choose a saved printer preset.'],
    [['a4', 'a4-landscape', 'p5', 'wide'], 'Choose up to three printers.'],
    [['a4', 'unready'], 'Save printer settings for every preset first.'],
    [['a4', 'a4-same-printer'], 'Each printer can appear only once.'],
    [['a4', 'a4-landscape'], ''],
    [['a4', 'wide'], 'Choose the same paper size for every printer.'],
  ])('%j', (ids, text) => expect(presetRotationCheck(presets, ids)).toBe(text));
});

describe('sheet-size preselection', () => {
  const pdf = (w, h) => ({ format: 'PDF', pages: [{ widthMm: w, heightMm: h }], pageCount: 1 });
  const a4 = { summary: { paperWidthMm: 210, paperHeightMm: 297 } };
  it.each([
    ['a PDF that fits the paper', pdf(210, 297), a4, 'original'],
    ['a PDF 0.02 mm wider', pdf(210.02, 297), a4, null],
    ['a PDF without a preset paper', pdf(500, 500), null, 'original'],
    ['an image without a resolution', { format: 'PNG', dpiX: 0, dpiY: 0, pages: [{ widthMm: 100, heightMm: 50 }] }, a4, null],
    ['an image at 300 DPI', { format: 'PNG', dpiX: 300, dpiY: 300, pages: [{ widthMm: 100, heightMm: 50 }] }, a4, 'original'],
  ])('%s', (_, info, preset, way) => expect(preselectedSizing(info, preset)).toBe(way));

  it.each([
    ['2000', false],
    ['2000.01', true],
    ['1', false],
    ['0.99', true],
    ['', true],
  ])('a width of %j is out of range: %s', (width, out) => expect(widthOutOfRange('width', width)).toBe(out));
});

describe('drops', () => {
  it.each([
    [['/a/b.PDF'], '/a/b.PDF'],
    [['/a/b.jpeg'], '/a/b.jpeg'],
    [['/a/b.pdf', '/a/c.pdf'], null],
    [['/a/b.tiff'], null],
    [['/a/pdf'], null],
    [[], null],
  ])('%j takes %j', (paths, taken) => expect(droppedArtwork(paths)).toBe(taken));
});
