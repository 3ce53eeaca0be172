// What the shell loads once at start: the saved state, the printers and the hot folder together,
// then the colour profiles on their own. Each answer (or its failure) goes to its handler; the
// shell is loading until the first three have answered.
import { useEffect, useRef, useState } from 'react';
import * as api from './api.js';
import { errorText } from './rules.js';

export function useStartupLoads(handlers) {
  const [loading, setLoading] = useState(true);
  const current = useRef(handlers);
  current.current = handlers;

  useEffect(() => {
    let mounted = true;
    Promise.allSettled([api.getAppState(), api.getPrinters(), api.getAutomationState()]).then(
      ([app, printerList, hotFolder]) => {
        if (!mounted) return;
        const take = current.current;
        const selectedId = app.status === 'fulfilled' ? take.onAppState(app.value) : take.onAppStateFailed(errorText(app.reason));
        if (printerList.status === 'fulfilled') take.onPrinters(printerList.value ?? []);
        else take.onPrintersFailed(errorText(printerList.reason));
        if (hotFolder.status === 'fulfilled') take.onHotFolder(hotFolder.value, selectedId ?? null);
        else take.onHotFolderFailed(errorText(hotFolder.reason));
        setLoading(false);
      },
    );
    api.getColorProfiles().then(
      (list) => mounted && current.current.onProfiles(list ?? []),
      (failure) => mounted && current.current.onProfilesFailed(errorText(failure)),
    );
    return () => {
      mounted = false;
    };
  }, []);
  return loading;
}
