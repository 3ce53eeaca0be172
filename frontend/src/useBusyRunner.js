// The shell's one busy operation at a time: its label in the header, a failure as the notice.
import { useCallback, useRef, useState } from 'react';
import { errorText } from './rules.js';

export function useBusyRunner(loading, setNotice) {
  const [busyLabel, setBusyLabel] = useState('');
  const running = useRef(false);
  const loadingRef = useRef(loading);
  loadingRef.current = loading;

  const runBusy = useCallback(
    async (label, work) => {
      if (running.current || loadingRef.current) return;
      running.current = true;
      setBusyLabel(label);
      setNotice(null);
      try {
        await work();
      } catch (failure) {
        setNotice({ type: 'error', text: errorText(failure) });
      } finally {
        running.current = false;
        setBusyLabel('');
      }
    },
    [setNotice],
  );
  return { busyLabel, runBusy };
}
