// How the self-update status shows: the status line, the progress bar, the buttons and the badge.
const BUSY_PHASES = new Set(['checking', 'downloading', 'verifying', 'installing']);
const BADGE_PHASES = new Set(['checking', 'downloading', 'verifying', 'ready', 'error']);

export function updateStatusLine(status) {
  return status.phase === 'ready' ? `Version ${status.version} is ready. ${status.message}` : status.message;
}

// null when no bar is shown; value null draws an indeterminate bar.
export function updateProgress(status) {
  if (status.phase !== 'downloading') return null;
  const known = Boolean(status.total);
  return { max: known ? status.total : 1, value: known ? status.downloaded : null };
}

export function canCheckForUpdates(status) {
  return !BUSY_PHASES.has(status.phase);
}

export function canInstallUpdate(status) {
  return status.phase === 'ready';
}

export function showsUpdateBadge(status) {
  return Boolean(status?.enabled && status.version && BADGE_PHASES.has(status.phase));
}

export function updateBadgeTooltip(status) {
  const tails = { ready: 'Ready to install', error: 'Open update details' };
  return `Version ${status.version} · ${tails[status.phase] ?? 'Downloading and checking in the background'}`;
}
