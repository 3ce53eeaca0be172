// The small routines and texts the tabs share.
import { IS_WINDOWS } from './platform.js';

export const FALLBACK_ERROR = 'Something went wrong. Please try again.';

export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string' && error.message) return error.message;
  return FALLBACK_ERROR;
}

export function lastPathComponent(path) {
  if (!path) return '';
  const parts = String(path).split(/[\\/]/).filter((part) => part !== '');
  return parts.length ? parts[parts.length - 1] : '';
}

export function pathDisplay(path) {
  if (!path) return '';
  const text = String(path);
  if (/^\\\\\?\\UNC\\/i.test(text)) return '\\\\' + text.slice(8);
  if (/^\\\\\?\\[A-Za-z]:\\/.test(text)) return text.slice(4);
  return text;
}

export function colorSettings(preset) {
  return {
    mode: 'printer',
    profileId: null,
    renderingIntent: 'perceptual',
    blackPointCompensation: !IS_WINDOWS,
    driverColorManagementDisabled: false,
    ...(preset?.colorManagement ?? {}),
  };
}

const PROFILE_CLASS_LABELS = [
  [['output', 'prtr'], 'Printer / output'],
  [['display', 'mntr'], 'Display'],
  [['input', 'scnr'], 'Input'],
  [['colorSpace', 'spac'], 'Working space'],
  [['deviceLink', 'link'], 'Device link'],
  [['abstract', 'abst'], 'Effect / abstract'],
  [['namedColor', 'nmcl'], 'Named color'],
];

export function profileClassLabel(profile) {
  return PROFILE_CLASS_LABELS.find(([classes]) => classes.includes(profile?.deviceClass))?.[1] ?? 'Other';
}

export function profileUsabilityText(profile) {
  if (!profile || profile.usableForPrinting !== false) return '';
  return profile.incompatibilityReason || 'This ICC profile cannot be used for printing.';
}

export function colorModeText(preset) {
  const mode = preset?.summary?.colorMode;
  if (mode === 'color') return 'Color';
  if (mode === 'monochrome') return 'Black & white';
  return 'Color set in printer settings';
}

export function colorHandlingText(preset, profiles) {
  const color = colorSettings(preset);
  if (color.mode !== 'application') return 'Printer manages colors';
  const profile = color.profileId ? profiles.find((p) => p.id === color.profileId) : undefined;
  let text = 'CORVANTA · ';
  if (profile) text += profile.name;
  else text += color.profileId ? 'ICC profile unavailable' : 'ICC profile not selected';
  if (profile && profile.usableForPrinting === false) return text + ' · profile not usable for printing';
  if (!profile || !color.driverColorManagementDisabled || preset?.summary?.colorMode === 'monochrome') {
    return text + ' · setup needed';
  }
  return text;
}

export function presetSummaryLine(preset, profiles, withPrinter) {
  if (!preset) return '';
  return [
    withPrinter ? preset.printerName : '',
    preset.summary?.paperName || 'Paper not configured',
    colorModeText(preset),
    `${preset.scalePercent}%`,
    colorHandlingText(preset, profiles),
  ]
    .filter((item) => item)
    .join(' · ');
}

// `profiles` is the shell's list; `loaded` and `loadError` its load state.
export function colorReadinessText(preset, profiles, loaded, loadError) {
  const color = colorSettings(preset);
  if (color.mode !== 'application') return '';
  if (!loaded) {
    return loadError
      ? 'ICC profiles could not be loaded. Retry in the preset’s color settings.'
      : 'Loading ICC profiles…';
  }
  if (!color.profileId) return 'Choose an ICC profile in the preset’s color settings.';
  const profile = profiles.find((p) => p.id === color.profileId);
  if (!profile) {
    return 'The saved ICC profile is unavailable. Import or choose a profile in the preset’s color settings.';
  }
  const unusable = profileUsabilityText(profile);
  if (unusable) return unusable;
  if (!color.driverColorManagementDisabled) {
    return 'Confirm that printer color correction is disabled in the preset’s color settings.';
  }
  if (preset?.summary?.colorMode === 'monochrome') {
    return 'This preset uses Black & white. Select Color in Printer settings before using an RGB ICC profile.';
  }
  return '';
}

export function queueStateLabel(printer) {
  switch (printer?.state) {
    case 'idle':
      return 'Queue idle';
    case 'printing':
      return 'Queue processing';
    case 'stopped':
      return 'Queue stopped';
    default:
      return 'Queue status unknown';
  }
}

export const DEFAULT_HOT_FOLDER_STATE = Object.freeze({
  config: null,
  running: false,
  stopping: false,
  activePresetId: null,
  activePresetName: null,
  currentFile: null,
  activity: [],
  error: null,
});

export function upsertPreset(presets, preset) {
  const at = presets.findIndex((p) => p.id === preset.id);
  if (at < 0) return [...presets, preset];
  const next = presets.slice();
  next[at] = preset;
  return next;
}

// A time to sort by: entries without a number time are the oldest. Subtracting raw values would
// give NaN, and a comparator answering NaN leaves the order to the engine.
function sortTime(entry) {
  const time = entry?.createdAt;
  return typeof time === 'number' && Number.isFinite(time) ? time : -Infinity;
}

// A stable copy sorted newest first; equal times keep the input order.
export function newestFirst(entries) {
  return entries
    .map((entry, index) => ({ entry, index }))
    .sort((a, b) => {
      const ta = sortTime(a.entry);
      const tb = sortTime(b.entry);
      if (ta !== tb) return ta > tb ? -1 : 1;
      return a.index - b.index;
    })
    .map(({ entry }) => entry);
}

export const JOB_LIMIT = 100;

// The job merge: the back end's list, the session-only jobs it does not list, and an extra job.
// Answers the shell's new jobs and the session-only jobs still among them.
export function mergeJobs(backendJobs, sessionJobs, extraJob) {
  const session = new Map(sessionJobs);
  for (const job of backendJobs) session.delete(job.id);
  const byId = new Map();
  for (const job of backendJobs) byId.set(job.id, job);
  for (const [id, job] of session) byId.set(id, job);
  if (extraJob) byId.set(extraJob.id, extraJob);
  const jobs = newestFirst([...byId.values()]).slice(0, JOB_LIMIT);
  const kept = new Set(jobs.map((job) => job.id));
  for (const id of [...session.keys()]) if (!kept.has(id)) session.delete(id);
  return { jobs, sessionJobs: session };
}

export function hasArtworkExtension(path, withPdf = true) {
  const pattern = withPdf ? /\.(pdf|png|jpe?g)$/i : /\.(png|jpe?g)$/i;
  return pattern.test(String(path ?? ''));
}

export const DROP_REFUSAL = 'Choose one PDF, PNG or JPG file at a time.';

// The one path a drop may give, or nothing when it must be refused.
export function droppedArtwork(paths) {
  return Array.isArray(paths) && paths.length === 1 && hasArtworkExtension(paths[0]) ? paths[0] : null;
}

export function copiesValid(text) {
  const trimmed = String(text ?? '').trim();
  if (!/^\d+$/.test(trimmed)) return false;
  const value = Number(trimmed);
  return value >= 1 && value <= 99;
}

// Shorter with shorter and longer with longer, so portrait and landscape of one paper agree.
function samePaper(a, b) {
  const [a1, a2] = [a.paperWidthMm, a.paperHeightMm].sort((x, y) => x - y);
  const [b1, b2] = [b.paperWidthMm, b.paperHeightMm].sort((x, y) => x - y);
  return Math.abs(a1 - b1) <= 0.5 && Math.abs(a2 - b2) <= 0.5;
}

export function presetRotationCheck(presets, ids) {
  const chosen = ids.map((id) => presets.find((p) => p.id === id));
  if (ids.length === 0 || chosen.some((p) => !p)) return 'Choose a saved printer preset.';
  if (ids.length > 3) return 'Choose up to three printers.';
  if (chosen.some((p) => !p.settingsReady)) return 'Save printer settings for every preset first.';
  if (new Set(chosen.map((p) => p.printerId)).size !== chosen.length) return 'Each printer can appear only once.';
  if (chosen.length > 1) {
    const first = chosen[0].summary;
    if (chosen.some((p) => !p.summary) || chosen.some((p) => !samePaper(first, p.summary))) {
      return 'Choose the same paper size for every printer.';
    }
  }
  return '';
}

const STATUS_LABELS = {
  preparing: 'Checking',
  submitting: 'Sending',
  submitted: 'Sent to printer',
  archiving: 'Moving',
  archived: 'Moved',
  failed: 'Failed',
  uncertain: 'Needs review',
};

export function jobStatusLabel(status) {
  return Object.hasOwn(STATUS_LABELS, status) ? STATUS_LABELS[status] : status;
}

export function numberText(value) {
  return typeof value === 'number' && Number.isFinite(value)
    ? value.toLocaleString(undefined, { maximumFractionDigits: 2 })
    : '—';
}
