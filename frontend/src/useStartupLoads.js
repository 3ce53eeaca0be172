// What the shell loads once at start: the saved state, the printers and the hot folder together,
// then the colour profiles on their own. Each answer (or its failure) goes to its handler; the
// shell is loading until the first three have answered.
import { useEffect, useRef, useState } from 'react';
import { invoke } from './ipc.js';
import { errorText } from './rules.js';

export function useStartupLoads(handlers) {
  const [loading, setLoading] = useState(true);
  const current = useRef(handlers);
  current.current = handlers;

  useEffect(() => {
    let mounted = true;
    Promise.allSettled([invoke('get_app_state', {}), invoke('get_printers', {}), invoke('get_automation_state', {})]).then(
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
    invoke('get_color_profiles', {}).then(
      (list) => mounted && current.current.onProfiles(list ?? []),
      (failure) => mounted && current.current.onProfilesFailed(errorText(failure)),
    );
    return () => {
      mounted = false;
    };
  }, []);
  return loading;
}
