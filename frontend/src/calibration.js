// The calibration rules that stand apart from the wizard's flow: the adjustment check, measured
// lengths, the new scale from a measurement, the adjustment of a record and the key of one test.

export const SCALE_PROBLEM = 'Scale must be between 10% and 200%.';
export const OFFSET_PROBLEM = 'Offsets must be between −50 and 50 mm.';
export const WIDTHS_PROBLEM = 'Enter the intended and measured lengths, both greater than zero.';
export const HEIGHTS_PROBLEM = 'Complete both height measurements, or leave both empty.';
export const DIRECTIONS_PROBLEM =
  'Width and height need different corrections. Uniform scaling cannot fix both. Check paper size, orientation and driver scaling before another test.';
export const RANGE_PROBLEM = 'This correction is outside 10–200%. Check the measurements, units and template first.';

export const MIN_SCALE = 10;
export const MAX_SCALE = 200;
export const MAX_OFFSET_MM = 50;

// Four decimals, halves away from zero.
export function round4(value) {
  return (Math.sign(value) * Math.round(Math.abs(value) * 1e4)) / 1e4;
}

// The ordinary conversion: an empty text is 0, an unreadable one is not a number.
export function toNumber(value) {
  return typeof value === 'number' ? value : Number(value);
}

export function adjustmentCheck(adjustment) {
  const scale = toNumber(adjustment.scalePercent);
  if (!Number.isFinite(scale) || scale < MIN_SCALE || scale > MAX_SCALE) return SCALE_PROBLEM;
  const offsets = [toNumber(adjustment.offsetXmm), toNumber(adjustment.offsetYmm)];
  if (offsets.some((offset) => !Number.isFinite(offset) || Math.abs(offset) > MAX_OFFSET_MM)) return OFFSET_PROBLEM;
  return '';
}

// "4", "4.25", "15/16" and "2 1/16"; anything else is not a number.
export function parseLength(text) {
  const trimmed = String(text ?? '').trim();
  if (/^\d+(\.\d+)?$/.test(trimmed)) return Number(trimmed);
  const fraction = /^(?:(\d+)\s+)?(\d+)\/(\d+)$/.exec(trimmed);
  if (!fraction) return NaN;
  const denominator = Number(fraction[3]);
  if (!(denominator > 0)) return NaN;
  return Number(fraction[1] ?? 0) + Number(fraction[2]) / denominator;
}

const positive = (value) => Number.isFinite(value) && value > 0;

// The new scale that makes the measured length the target one, or the problem that forbids it.
export function measurementRule(baseScale, targetWidth, measuredWidth, targetHeight = '', measuredHeight = '') {
  const target = parseLength(targetWidth);
  const measured = parseLength(measuredWidth);
  if (!positive(target) || !positive(measured)) return { problem: WIDTHS_PROBLEM };
  const ratio = target / measured;
  if (String(targetHeight ?? '').trim() !== '' || String(measuredHeight ?? '').trim() !== '') {
    const heightTarget = parseLength(targetHeight);
    const heightMeasured = parseLength(measuredHeight);
    if (!positive(heightTarget) || !positive(heightMeasured)) return { problem: HEIGHTS_PROBLEM };
    if (Math.abs(ratio / (heightTarget / heightMeasured) - 1) > 0.005) return { problem: DIRECTIONS_PROBLEM };
  }
  const scale = round4(toNumber(baseScale) * ratio);
  if (!Number.isFinite(scale) || scale < MIN_SCALE || scale > MAX_SCALE) return { problem: RANGE_PROBLEM };
  const direction = measured < target ? 'increase' : measured > target ? 'decrease' : 'keep';
  return { scale, direction };
}

export function adjustmentDefaults(record) {
  if (!record) return { scalePercent: 100, offsetXmm: 0, offsetYmm: 0 };
  return {
    scalePercent: record.scalePercent ?? 100,
    offsetXmm: record.offsetXmm ?? record.offsetXMm ?? 0,
    offsetYmm: record.offsetYmm ?? record.offsetYMm ?? 0,
  };
}

export function adjustmentNumbers(adjustment) {
  return {
    scalePercent: toNumber(adjustment.scalePercent),
    offsetXmm: toNumber(adjustment.offsetXmm),
    offsetYmm: toNumber(adjustment.offsetYmm),
  };
}

export function testKey(sheetPath, draftId, adjustment) {
  const { scalePercent, offsetXmm, offsetYmm } = adjustmentNumbers(adjustment);
  return JSON.stringify([sheetPath, draftId, scalePercent, offsetXmm, offsetYmm]);
}

export function percentText(value) {
  return `${round4(toNumber(value))}%`;
}
