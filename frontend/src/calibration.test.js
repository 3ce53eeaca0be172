import { describe, expect, it } from 'vitest';
import {
  adjustmentCheck,
  adjustmentDefaults,
  DIRECTIONS_PROBLEM,
  HEIGHTS_PROBLEM,
  measurementRule,
  OFFSET_PROBLEM,
  parseLength,
  percentText,
  RANGE_PROBLEM,
  SCALE_PROBLEM,
  testKey,
  WIDTHS_PROBLEM,
} from './calibration.js';

describe('the length parser', () => {
  it.each([
    ['4', 4],
    [' 4.0 ', 4],
    ['2 1/16', 2.0625],
    ['15/16', 0.9375],
    ['3 15/16', 3.9375],
    ['3\t1/2', 3.5],
    ['.5', NaN],
    ['-2', NaN],
    ['1/0', NaN],
    ['2,5', NaN],
    ['', NaN],
    ['4 in', NaN],
    ['+4', NaN],
  ])('%j is %s', (text, value) => {
    expect(parseLength(text)).toBe(value);
  });
});

describe('the measurement rule', () => {
  it.each([
    ['a short print', [100, '4', '3 15/16'], { scale: 101.5873, direction: 'increase' }],
    ['a print of the right size', [100, '4', '4.0'], { scale: 100, direction: 'keep' }],
    ['a long print', [100, '4', '4 1/16'], { scale: 98.4615, direction: 'decrease' }],
    ['widths and heights that differ', [100, '4', '3 15/16', '4', '4'], { problem: DIRECTIONS_PROBLEM }],
    ['heights within half a percent', [100, '4', '3 15/16', '4.0625', '4'], { scale: 101.5873, direction: 'increase' }],
    ['one height blank', [100, '4', '3 15/16', '4', ' '], { problem: HEIGHTS_PROBLEM }],
    ['a width that is no number', [100, '.5', '4'], { problem: WIDTHS_PROBLEM }],
    ['an empty width', [100, '4', ''], { problem: WIDTHS_PROBLEM }],
    ['a zero width', [100, '0', '4'], { problem: WIDTHS_PROBLEM }],
    ['a correction past 200%', [100, '10', '1'], { problem: RANGE_PROBLEM }],
    ['a correction inside the range', [150, '5', '4'], { scale: 187.5, direction: 'increase' }],
    ['a base scale typed as text', ['150', '5', '4'], { scale: 187.5, direction: 'increase' }],
  ])('%s', (_, args, result) => {
    expect(measurementRule(...args)).toEqual(result);
  });
});

describe('the adjustment check', () => {
  it.each([
    [{ scalePercent: 9.5, offsetXmm: 0, offsetYmm: 0 }, SCALE_PROBLEM],
    [{ scalePercent: 200.01, offsetXmm: 0, offsetYmm: 0 }, SCALE_PROBLEM],
    [{ scalePercent: '', offsetXmm: 0, offsetYmm: 0 }, SCALE_PROBLEM],
    [{ scalePercent: 'abc', offsetXmm: 0, offsetYmm: 0 }, SCALE_PROBLEM],
    [{ scalePercent: 10, offsetXmm: -50, offsetYmm: 50 }, ''],
    [{ scalePercent: '200', offsetXmm: 50, offsetYmm: -50 }, ''],
    [{ scalePercent: 100, offsetXmm: 50.001, offsetYmm: 0 }, OFFSET_PROBLEM],
    [{ scalePercent: 100, offsetXmm: 0, offsetYmm: 'x' }, OFFSET_PROBLEM],
  ])('%j: %j', (adjustment, problem) => {
    expect(adjustmentCheck(adjustment)).toBe(problem);
  });
});

describe('adjustment defaults, test key and percent text', () => {
  it.each([
    [null, { scalePercent: 100, offsetXmm: 0, offsetYmm: 0 }],
    [{ offsetXMm: 1.5, offsetYMm: -2 }, { scalePercent: 100, offsetXmm: 1.5, offsetYmm: -2 }],
    [{ scalePercent: 98, offsetXmm: 3, offsetXMm: 1.5 }, { scalePercent: 98, offsetXmm: 3, offsetYmm: 0 }],
  ])('defaults of %j', (record, adjustment) => {
    expect(adjustmentDefaults(record)).toEqual(adjustment);
  });

  it('gives one key to one print and another to any change', () => {
    const base = testKey('/a.pdf', 'caldraft-1', { scalePercent: '100', offsetXmm: 0, offsetYmm: '' });
    expect(base).toBe('["/a.pdf","caldraft-1",100,0,0]');
    expect(testKey('/a.pdf', 'caldraft-1', { scalePercent: 100, offsetXmm: 0, offsetYmm: 0 })).toBe(base);
    expect(testKey('/a.pdf', 'caldraft-1', { scalePercent: 100.5, offsetXmm: 0, offsetYmm: 0 })).not.toBe(base);
    expect(testKey('/b.pdf', 'caldraft-1', { scalePercent: 100, offsetXmm: 0, offsetYmm: 0 })).not.toBe(base);
    expect(testKey('/a.pdf', 'caldraft-2', { scalePercent: 100, offsetXmm: 0, offsetYmm: 0 })).not.toBe(base);
  });

  it.each([
    [101.5873, '101.5873%'],
    [101.5873015, '101.5873%'],
    [100, '100%'],
    [99.50000001, '99.5%'],
  ])('%s is %s', (value, text) => {
    expect(percentText(value)).toBe(text);
  });
});
