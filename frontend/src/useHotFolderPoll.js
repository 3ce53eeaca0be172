// The hot-folder poll: one request at a time, dropped when the request generation moved on.
import { useEffect, useRef } from 'react';
import * as api from './api.js';
import { errorText } from './rules.js';

export const POLL_ACTIVE_MS = 1000;
export const POLL_IDLE_MS = 4000;

export function useHotFolderPoll({ loaded, active, generation, onState, onError, onActivity }) {
  const handlers = useRef({ onState, onError, onActivity });
  handlers.current = { onState, onError, onActivity };
  useEffect(() => {
    if (!loaded) return undefined;
    let stopped = false;
    let timer = null;
    const interval = active ? POLL_ACTIVE_MS : POLL_IDLE_MS;
    const tick = async () => {
      const startedAt = Date.now();
      const asked = generation.current;
      const dropped = () => stopped || generation.current !== asked;
      try {
        const state = await api.getAutomationState();
        if (dropped()) return;
        const changed = handlers.current.onState(state);
        if (changed) {
          const app = await api.getAppState();
          if (!stopped) handlers.current.onActivity(app.jobs ?? []);
        }
      } catch (failure) {
        if (!dropped()) handlers.current.onError(errorText(failure));
      } finally {
        // The time the answer took counts towards the wait, so the polls keep their pace; a slow
        // back end still gets at least half the interval between two requests.
        const elapsed = Date.now() - startedAt;
        if (!stopped) timer = setTimeout(tick, Math.max(interval - elapsed, interval / 2));
      }
    };
    timer = setTimeout(tick, interval);
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [loaded, active, generation]);
}
