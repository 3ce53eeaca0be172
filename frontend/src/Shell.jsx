// The application shell: header, navigation, the shared notice, the tab panels and the dialogs.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import * as api from './api.js';
import logo from './assets/corvanta-logo.svg';
import { HistoryPanel } from './HistoryTab.jsx';
import { HelpIcon, Icon } from './icons.jsx';
import { ManualPanel, useManualTab } from './ManualTab.jsx';
import { AccountControl } from './AccountControl.jsx';
import { AssistantPanel } from './AssistantPanel.jsx';
import { UpdateBadge } from './UpdatesPanel.jsx';
import { EventsPanel } from './panels.jsx';
import { draftFromPreset } from './PresetEditor.jsx';
import { CalibrationWizard } from './CalibrationWizard.jsx';
import { PresetsPanel } from './PresetsTab.jsx';
import { DEFAULT_HOT_FOLDER_STATE, errorText, mergeJobs, upsertPreset } from './rules.js';
import { SheetSizeDialog } from './SheetSizeDialog.jsx';
import { useBusyRunner } from './useBusyRunner.js';
import { useHotFolderPoll } from './useHotFolderPoll.js';
import { useStartupLoads } from './useStartupLoads.js';
import { useWatchFolder, WatchFolderPanel } from './WatchFolderTab.jsx';
import { AppDialog, DiscardDialog } from './widgets.jsx';

export const TABS = [
  { id: 'manual', label: 'Manual', group: 'Print', icon: 'printer' },
  { id: 'automated', label: 'Watch folder', group: 'Print', icon: 'folder' },
  { id: 'events', label: 'Events', group: 'Print', icon: 'calendar' },
  { id: 'assistant', label: 'Assistant', group: 'Print', icon: 'settings' },
  { id: 'history', label: 'History', group: 'Manage', icon: 'clock' },
  { id: 'settings', label: 'Printer presets', group: 'Manage', icon: 'settings' },
];

const NAVIGATION_KEYS = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End'];

export function keyTarget(current, key) {
  const at = TABS.findIndex((tab) => tab.id === current);
  const last = TABS.length - 1;
  if (key === 'Home') return TABS[0].id;
  if (key === 'End') return TABS[last].id;
  if (key === 'ArrowRight' || key === 'ArrowDown') return TABS[at === last ? 0 : at + 1].id;
  return TABS[at === 0 ? last : at - 1].id;
}

// A job source that runs, in the header, with the button that stops it.
function RunningStatus({ text, action, disabled = false, onAction }) {
  return (
    <div className="global-automation" role="status">
      <span className="running-dot" />
      <span>{text}</span>
      <button type="button" className="button mini" disabled={disabled} onClick={onAction}>
        {action}
      </button>
    </div>
  );
}

export function Shell() {
  const [tab, setTab] = useState('manual');
  const [presets, setPresets] = useState([]);
  const [selectedPresetId, setSelectedPresetId] = useState(null);
  const [printers, setPrinters] = useState([]);
  const [printersError, setPrintersError] = useState('');
  const [profiles, setProfiles] = useState([]);
  const [profilesLoaded, setProfilesLoaded] = useState(false);
  const [profilesError, setProfilesError] = useState('');
  const [jobs, setJobs] = useState([]);
  const sessionJobs = useRef(new Map());
  const [hotFolderState, setHotFolderState] = useState(DEFAULT_HOT_FOLDER_STATE);
  const [hotFolderLoaded, setHotFolderLoaded] = useState(false);
  const [hotFolderError, setHotFolderError] = useState('');
  const lastActivity = useRef('');
  const requestGeneration = useRef(0);
  const [stopInProgress, setStopInProgress] = useState(false);
  const [eventsState, setEventsState] = useState({ running: false });
  const [assistantState, setAssistantState] = useState({ running: false, allowedPresetIds: [] });
  const [savedDataLoaded, setSavedDataLoaded] = useState(false);
  const [notice, setNotice] = useState(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  const [calibrationRequest, setCalibrationRequest] = useState(null);

  const [editor, setEditor] = useState(null);
  const [deleteConfirmation, setDeleteConfirmation] = useState(false);

  const editorDirty = editor !== null && JSON.stringify(editor.draft) !== JSON.stringify(editor.base);
  const hotFolderActive = Boolean(hotFolderState.running || hotFolderState.stopping);
  const hotFolderPresets = hotFolderState.activePresetIds ?? [hotFolderState.activePresetId];
  const showNotice = useCallback((type, text) => setNotice({ type, text }), []);
  const clearNotice = useCallback(() => setNotice(null), []);

  const applyJobMerge = useCallback((backendJobs, extra) => {
    const merged = mergeJobs(backendJobs, sessionJobs.current, extra);
    sessionJobs.current = merged.sessionJobs;
    setJobs(merged.jobs);
  }, []);

  const putJobFirst = useCallback((job, sessionOnly) => {
    if (!job) return;
    if (sessionOnly) sessionJobs.current.set(job.id, job);
    setJobs((list) => [job, ...list.filter((entry) => entry.id !== job.id)]);
  }, []);

  const takeHotFolderState = useCallback((state) => {
    setHotFolderState(state);
    setHotFolderError('');
    const activity = JSON.stringify(state?.activity ?? []);
    if (activity === lastActivity.current) return false;
    lastActivity.current = activity;
    return true;
  }, []);

  const watchFolder = useWatchFolder({
    loaded: hotFolderLoaded,
    active: hotFolderActive,
    requestGeneration,
    onState: setHotFolderState,
  });
  const { resetDraft } = watchFolder;

  const takeLoadedHotFolder = useCallback(
    (state, selectedId) => {
      setHotFolderState(state);
      resetDraft(state.config, selectedId);
      lastActivity.current = JSON.stringify(state.activity ?? []);
      setHotFolderLoaded(true);
      setHotFolderError('');
    },
    [resetDraft],
  );

  const takeStartedHotFolder = (state) => {
    setHotFolderState(state);
    setHotFolderError('');
  };

  const loading = useStartupLoads({
    onAppState: (app) => {
      const list = app.presets ?? [];
      const selectedId = list.find((p) => p.id === app.selectedPresetId)?.id ?? list[0]?.id ?? null;
      setPresets(list);
      setJobs(app.jobs ?? []);
      setSelectedPresetId(selectedId);
      setSavedDataLoaded(true);
      return selectedId;
    },
    onAppStateFailed: (text) => setNotice({ type: 'error', text: `Could not load presets: ${text}` }),
    onPrinters: setPrinters,
    onPrintersFailed: setPrintersError,
    onHotFolder: takeLoadedHotFolder,
    onHotFolderFailed: setHotFolderError,
    onProfiles: (list) => {
      setProfiles(list);
      setProfilesLoaded(true);
      setProfilesError('');
    },
    onProfilesFailed: setProfilesError,
  });
  const { busyLabel, runBusy } = useBusyRunner(loading, setNotice);
  const locked = loading || busyLabel !== '' || !savedDataLoaded;
  const idle = !loading && busyLabel === '';

  useHotFolderPoll({
    loaded: hotFolderLoaded,
    active: hotFolderActive,
    generation: requestGeneration,
    onState: takeHotFolderState,
    onError: setHotFolderError,
    onActivity: (list) => applyJobMerge(list),
  });

  const stopHotFolder = async () => {
    if (stopInProgress || hotFolderState.stopping) return;
    setStopInProgress(true);
    requestGeneration.current += 1;
    try {
      const state = await api.stopAutomation();
      requestGeneration.current += 1;
      setHotFolderState(state);
      setHotFolderError('');
    } catch (failure) {
      setNotice({ type: 'error', text: `Could not stop automation: ${errorText(failure)}` });
    } finally {
      setStopInProgress(false);
    }
  };

  const stopEvents = () =>
    api.liveEventsStop().catch((failure) => setNotice({ type: 'error', text: errorText(failure) }));

  const retryHotFolder = () =>
    runBusy('Loading automation', async () => {
      const state = await api.getAutomationState();
      takeLoadedHotFolder(state, selectedPresetId);
    });

  const refreshPrinters = () =>
    runBusy('Refreshing printers', async () => {
      try {
        setPrinters((await api.getPrinters()) ?? []);
        setPrintersError('');
      } catch (failure) {
        setPrintersError(errorText(failure));
        throw failure;
      }
    });

  // A failed load shows no notice: it marks the list as not loaded and keeps the text for the picker.
  const loadProfiles = async () => {
    try {
      setProfiles((await api.getColorProfiles()) ?? []);
      setProfilesLoaded(true);
      setProfilesError('');
    } catch (failure) {
      setProfilesLoaded(false);
      setProfilesError(errorText(failure));
    }
  };
  const refreshProfiles = () => runBusy('Loading ICC profiles', loadProfiles);
  const takeImportedProfile = (profile) =>
    setProfiles((list) =>
      [...list.filter((p) => p.id !== profile.id), profile].sort((a, b) => a.name.localeCompare(b.name)),
    );

  const tabRefs = useRef({});
  // The Manual tab's recheck, which the preset editor asks for after new printer settings.
  const recheckArtwork = useRef(() => {});
  const [pendingNavigation, setPendingNavigation] = useState(null);
  const performNavigation = ({ target, editor: next }) => {
    setPendingNavigation(null);
    setDeleteConfirmation(false);
    setEditor(next);
    setTab(target);
  };
  // A dirty editor holds the navigation back until the user discards the draft.
  const navigate = (target, next = null) => {
    if (editorDirty) setPendingNavigation({ target, editor: next });
    else performNavigation({ target, editor: next });
  };
  const openEditor = (id, draft) => navigate('settings', { id, draft, base: draft });
  const closeEditor = () => {
    setEditor(null);
    setDeleteConfirmation(false);
  };
  // The saved record replaces its entry, becomes the selection and rebuilds the editor.
  const takeSavedPreset = (preset) => {
    setPresets((list) => upsertPreset(list, preset));
    setSelectedPresetId(preset.id);
    watchFolder.setDraft((current) => (current.presetId ? current : { ...current, presetId: preset.id }));
    const draft = draftFromPreset(preset);
    setEditor((open) => (open ? { id: preset.id, draft, base: draft } : open));
  };
  const takeCalibratedPreset = (preset) => {
    setPresets((list) => upsertPreset(list, preset));
    setSelectedPresetId(preset.id);
    closeEditor();
    setCalibrationRequest(null);
    manual.recheckNow();
    setNotice({
      type: 'success',
      text: `${preset.name} saved with your tested scale and offsets. Ready to use with this printer and paper.`,
    });
  };
  const updateEditorDraft = (change) => {
    setEditor((open) => (open ? { ...open, draft: change(open.draft) } : open));
    setDeleteConfirmation(false);
    setNotice(null);
  };
  const forgetPreset = (id) => {
    setPresets((list) => list.filter((p) => p.id !== id));
    setSelectedPresetId((selected) => (selected === id ? null : selected));
    closeEditor();
  };
  const takeAppState = (app) => {
    const list = app.presets ?? [];
    setPresets(list);
    setSelectedPresetId(list.find((p) => p.id === app.selectedPresetId)?.id ?? list[0]?.id ?? null);
    applyJobMerge(app.jobs ?? []);
  };
  const onTabKey = (event) => {
    if (!NAVIGATION_KEYS.includes(event.key)) return;
    event.preventDefault();
    const target = keyTarget(tab, event.key);
    navigate(target);
    if (!editorDirty) tabRefs.current[target]?.focus();
  };

  const shell = {
    presets,
    selectedPresetId,
    setSelectedPresetId,
    printers,
    printersError,
    profiles,
    profilesLoaded,
    profilesError,
    locked,
    idle,
    editor,
    editorDirty,
    deleteConfirmation,
    setDeleteConfirmation,
    openEditor,
    closeEditor,
    takeSavedPreset,
    updateEditorDraft,
    forgetPreset,
    takeAppState,
    loadProfiles,
    refreshProfiles,
    takeImportedProfile,
    busyLabel,
    hotFolderState,
    hotFolderLoaded,
    hotFolderError,
    hotFolderActive,
    hotFolderPresets,
    watchFolder,
    requestGeneration,
    takeStartedHotFolder,
    stopHotFolder,
    stopInProgress,
    eventsState,
    assistantState,
    dragOver,
    runBusy,
    showNotice,
    clearNotice,
    navigate,
    refreshPrinters,
    retryHotFolder,
    requestCalibration: setCalibrationRequest,
    upsertPreset: (preset) => setPresets((list) => upsertPreset(list, preset)),
    putJobFirst,
    mergeJobs: applyJobMerge,
    recheckArtwork: () => recheckArtwork.current(),
  };
  const manual = useManualTab(shell);
  recheckArtwork.current = manual.recheckNow;

  // Window drops reach the Manual tab only while it is shown, idle and no editor is dirty.
  const dropSnapshot = useRef({});
  dropSnapshot.current = { tab, idle, editorDirty, drop: manual.dropPaths };
  useEffect(() => {
    let unsubscribe = null;
    let mounted = true;
    import('./windowDrops.js')
      .then(({ onWindowDrop }) => {
        if (!mounted) return;
        unsubscribe = onWindowDrop(({ type, paths }) => {
          if (type === 'leave' || type === 'drop') setDragOver(false);
          const now = dropSnapshot.current;
          if (now.tab !== 'manual' || !now.idle || now.editorDirty) return;
          if (type === 'enter' || type === 'over') setDragOver(true);
          else if (type === 'drop') now.drop(paths);
        });
      })
      .catch(() => {
        // Without the window module, drops on the window are not taken.
      });
    return () => {
      mounted = false;
      unsubscribe?.();
    };
  }, []);

  const groups = useMemo(() => ({ Print: TABS.filter((t) => t.group === 'Print'), Manage: TABS.filter((t) => t.group === 'Manage') }), []);
  const tabButton = (entry) => (
    <button
      key={entry.id}
      type="button"
      id={`tab-${entry.id}`}
      role="tab"
      ref={(element) => {
        tabRefs.current[entry.id] = element;
      }}
      aria-selected={tab === entry.id ? 'true' : 'false'}
      aria-controls={`panel-${entry.id}`}
      tabIndex={tab === entry.id ? 0 : -1}
      onClick={() => navigate(entry.id)}
      onKeyDown={onTabKey}
    >
      <Icon name={entry.icon} />
      <span>{entry.label}</span>
    </button>
  );

  return (
    <div className="print-app">
      <div className="app-chrome">
        <header className="app-header">
          <div className="brand">
            <img src={logo} alt="CORVANTA" />
            <span className="product-name">Print</span>
          </div>
          <div className="header-actions">
            <UpdateBadge onOpen={() => setSettingsOpen(true)} />
            {hotFolderActive ? (
              <RunningStatus
                text={hotFolderState.stopping ? 'Stopping automation…' : 'Automation running'}
                action="Stop"
                disabled={stopInProgress || hotFolderState.stopping}
                onAction={stopHotFolder}
              />
            ) : null}
            {eventsState.running ? (
              <RunningStatus text={eventsState.simulate ? 'Event simulation' : 'Event watching'} action="Stop events" onAction={stopEvents} />
            ) : null}
            <AccountControl />
          </div>
        </header>
        <nav className="app-sidebar" role="tablist" aria-orientation="vertical" aria-label="Print navigation">
          <div className="sidebar-section">
            <span className="sidebar-label" role="presentation">
              Print
            </span>
            {groups.Print.map(tabButton)}
          </div>
          <div className="sidebar-section sidebar-manage">
            <span className="sidebar-label" role="presentation">
              Manage
            </span>
            {groups.Manage.map(tabButton)}
          </div>
          <div className="sidebar-bottom">
            <button type="button" className="sidebar-help" onClick={() => setSettingsOpen(true)}>
              <Icon name="settings" />
              <span>Settings</span>
            </button>
            <button type="button" className="sidebar-help" onClick={() => setHelpOpen(true)}>
              <HelpIcon />
              <span>Help</span>
            </button>
          </div>
        </nav>
      </div>
      <main className="workspace" aria-busy={loading ? 'true' : 'false'}>
        <EventsPanel hidden={tab !== 'events'} presets={presets} onState={setEventsState} onManage={() => navigate('settings')} />
        <AssistantPanel hidden={tab !== 'assistant'} presets={presets} onState={setAssistantState} />
        {notice ? (
          <div className={`notice ${notice.type}`} role={notice.type === 'error' ? 'alert' : 'status'}>
            <span>{notice.text}</span>
            <button type="button" className="dismiss" aria-label="Dismiss message" onClick={clearNotice}>
              ×
            </button>
          </div>
        ) : null}
        {!loading && !savedDataLoaded ? <p className="inline-error">Saved data could not be loaded. Reopen the app to retry.</p> : null}
        <ManualPanel shell={shell} manual={manual} hidden={tab !== 'manual'} />
        <WatchFolderPanel shell={shell} hidden={tab !== 'automated'} />
        <HistoryPanel jobs={jobs} activity={hotFolderState.activity} hidden={tab !== 'history'} />
        <PresetsPanel shell={shell} hidden={tab !== 'settings'} />
      </main>
      {manual.sheetSizeFile ? (
        <SheetSizeDialog
          filePath={manual.sheetSizeFile}
          preset={manual.preset}
          onApply={manual.applySheetSize}
          onClose={() => manual.setSheetSizeFile(null)}
        />
      ) : null}
      {pendingNavigation ? (
        <DiscardDialog onKeep={() => setPendingNavigation(null)} onDiscard={() => performNavigation(pendingNavigation)} />
      ) : null}
      {calibrationRequest ? (
        <CalibrationWizard
          presets={presets}
          printers={printers}
          refreshPrinters={refreshPrinters}
          initialPresetId={calibrationRequest.presetId ?? ''}
          createNew={Boolean(calibrationRequest.create)}
          blocked={locked || hotFolderActive || Boolean(eventsState.running) || Boolean(assistantState.running)}
          onClosed={() => setCalibrationRequest(null)}
          onSaved={takeCalibratedPreset}
          onJob={(job) => putJobFirst(job, false)}
        />
      ) : null}
      {helpOpen ? <AppDialog mode="help" onClose={() => setHelpOpen(false)} /> : null}
      {settingsOpen ? <AppDialog mode="settings" onClose={() => setSettingsOpen(false)} /> : null}
    </div>
  );
}
