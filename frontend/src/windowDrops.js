// The window's file drops: the window hands each drag event over as a page event with the dropped
// files' full paths. Loaded on demand by the shell.
export const WINDOW_DROP_EVENT = 'corvanta-window-drop';

// Calls `listener` with {type: "enter" | "over" | "leave" | "drop", paths}; answers the unsubscribe.
export function onWindowDrop(listener) {
  const handle = (event) => {
    const detail = event.detail ?? {};
    if (!['enter', 'over', 'leave', 'drop'].includes(detail.type)) return;
    listener({ type: detail.type, paths: Array.isArray(detail.paths) ? detail.paths.map(String) : [] });
  };
  window.addEventListener(WINDOW_DROP_EVENT, handle);
  return () => window.removeEventListener(WINDOW_DROP_EVENT, handle);
}
