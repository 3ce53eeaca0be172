// The Watch folder tab: the folders, the rotation of presets and the start and stop of monitoring.
// The draft saves itself 350 ms after its last change, so there is no Save button.
import { useCallback, useEffect, useRef, useState } from 'react';
import * as api from './api.js';
import { Icon } from './icons.jsx';
import { PresetPicker } from './PresetPicker.jsx';
import { colorReadinessText, errorText, lastPathComponent, pathDisplay, presetRotationCheck } from './rules.js';

export const AUTOSAVE_DELAY_MS = 350;

export const DEFAULT_HOT_FOLDER_CONFIG = Object.freeze({
  presetId: '',
  presetIds: [],
  incomingFolder: '',
  sentFolder: '',
  includeExisting: false,
});

const FOLDER_FIELDS = [
  {
    key: 'incomingFolder',
    label: 'Watch folder',
    hint: 'New PDF and PNG files print when they are fully downloaded.',
  },
  {
    key: 'sentFolder',
    label: 'Sent files folder',
    hint: 'Files move here after the print system accepts them. Failed files stay in the watch folder.',
  },
];

export function draftPresetIds(draft) {
  if (draft.presetIds?.length) return draft.presetIds;
  return draft.presetId ? [draft.presetId] : [];
}

export function draftComplete(draft) {
  return Boolean(draft.presetId && draft.incomingFolder && draft.sentFolder);
}

// The first reason the draft cannot start, or empty.
export function configurationProblem(draft, presets, colorReadiness) {
  if (!draft.presetId) return 'Choose a saved printer preset.';
  const ids = draftPresetIds(draft);
  const rotation = presetRotationCheck(presets, ids);
  if (rotation) return rotation;
  for (const id of ids) {
    const text = colorReadiness(presets.find((p) => p.id === id));
    if (text) return text;
  }
  if (!draft.incomingFolder) return 'Choose a watch folder.';
  if (!draft.sentFolder) return 'Choose a sent files folder.';
  if (draft.incomingFolder === draft.sentFolder) return 'Use different folders for incoming and sent files.';
  return '';
}

export function initialDraft(config, selectedPresetId) {
  return config ?? { ...DEFAULT_HOT_FOLDER_CONFIG, presetId: selectedPresetId ?? '' };
}

// The draft, the last saved configuration and the automatic save; the shell holds this state.
export function useWatchFolder({ loaded, active, requestGeneration, onState }) {
  const [draft, setDraft] = useState(DEFAULT_HOT_FOLDER_CONFIG);
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState('');
  const lastSaved = useRef(JSON.stringify(DEFAULT_HOT_FOLDER_CONFIG));
  const save = useRef({ generation: 0, timer: null, sent: false });
  const takeState = useRef(onState);
  takeState.current = onState;

  const draftText = JSON.stringify(draft);
  const complete = draftComplete(draft);

  const cancelSave = useCallback(() => {
    const current = save.current;
    clearTimeout(current.timer);
    current.timer = null;
    // The back end may still store a save already sent: the draft must then be saved again even
    // when it equals what was saved before it.
    if (current.sent) lastSaved.current = '';
    current.sent = false;
    current.generation += 1;
    setSaving(false);
  }, []);

  useEffect(() => {
    cancelSave();
    if (!loaded || active || !complete || draftText === lastSaved.current) return;
    const current = save.current;
    const mine = current.generation;
    const scheduled = JSON.parse(draftText);
    setSaving(true);
    setSaveError('');
    current.timer = setTimeout(async () => {
      current.timer = null;
      current.sent = true;
      requestGeneration.current += 1;
      const isCurrent = () => current.generation === mine;
      try {
        const state = await api.saveAutomationConfig(scheduled);
        if (!isCurrent()) return;
        requestGeneration.current += 1;
        lastSaved.current = draftText;
        takeState.current(state);
      } catch (failure) {
        if (isCurrent()) setSaveError(errorText(failure));
      } finally {
        if (isCurrent()) {
          current.sent = false;
          setSaving(false);
        }
      }
    }, AUTOSAVE_DELAY_MS);
  }, [draftText, loaded, active, complete, cancelSave, requestGeneration]);

  useEffect(() => () => clearTimeout(save.current.timer), []);

  // A loaded configuration replaces the draft and counts as saved.
  const resetDraft = useCallback((config, selectedPresetId) => {
    const next = initialDraft(config, selectedPresetId);
    lastSaved.current = JSON.stringify(config ?? DEFAULT_HOT_FOLDER_CONFIG);
    setDraft(next);
  }, []);

  const changeDraft = useCallback((change) => {
    setDraft((current) => ({ ...current, ...change }));
    setSaveError('');
  }, []);

  const markSaved = useCallback((config) => {
    lastSaved.current = JSON.stringify(config);
    setSaveError('');
  }, []);

  return { draft, draftText, saving, saveError, resetDraft, changeDraft, markSaved, setDraft };
}

function FolderField({ field, folder, disabled, onChoose }) {
  const name = lastPathComponent(folder);
  const shown = pathDisplay(folder);
  return (
    <div className="field folder-field">
      <span className="field-label">{field.label}</span>
      <button
        type="button"
        className="cv-selection-trigger"
        aria-label={`Choose ${field.label.toLowerCase()}`}
        disabled={disabled}
        onClick={onChoose}
      >
        <span>
          <strong>{folder ? name : 'Choose folder'}</strong>
          <small className="folder-path" title={folder ? shown : undefined}>
            {folder ? shown : field.hint}
          </small>
        </span>
        <span aria-hidden="true">⌄</span>
      </button>
      <p className="field-note">{field.hint}</p>
    </div>
  );
}

function statusNote(active, saving, problem) {
  if (active) return 'Keep the app open. Submitted jobs may continue printing after Stop.';
  if (saving) return 'Saving settings…';
  return problem || 'Only new files will print, unless you include existing files.';
}

export function WatchFolderPanel({ shell, hidden }) {
  const state = shell.hotFolderState;
  const watch = shell.watchFolder;
  const { draft } = watch;
  const active = shell.hotFolderActive;
  const loaded = shell.hotFolderLoaded;
  const inputsDisabled = shell.locked || active || !loaded;
  const pill = state.stopping ? 'Stopping…' : state.running ? 'Monitoring & printing' : 'Stopped';
  const readiness = (preset) => colorReadinessText(preset, shell.profiles, shell.profilesLoaded, shell.profilesError);
  const problem = configurationProblem(draft, shell.presets, readiness);
  const current = lastPathComponent(state.currentFile);
  const idleTitle = current || (active ? 'Waiting for the next sheet' : 'Ready when you are');

  const chooseFolder = (key) => {
    if (active || shell.locked) return;
    shell.runBusy('Choosing folder', async () => {
      const path = await api.pickFolder();
      if (path) watch.changeDraft({ [key]: path });
    });
  };

  const start = () => {
    if (active || shell.locked || problem || watch.saving || !loaded) return;
    shell.runBusy('Starting automation', async () => {
      shell.requestGeneration.current += 1;
      const answer = await api.startAutomation(draft);
      shell.requestGeneration.current += 1;
      shell.takeStartedHotFolder(answer);
      watch.markSaved(draft);
    });
  };

  return (
    <section id="panel-automated" role="tabpanel" aria-labelledby="tab-automated" hidden={hidden}>
      <div className="cv-workspace-heading">
        <h1>Watch folder</h1>
        <p>New files in your local or offline Dropbox folder print automatically.</p>
      </div>
      <div className="mode-layout automated-layout cv-unified-layout">
        <section className="panel cv-folder-source" aria-label="Folder source">
          <div className="cv-source-heading">
            <h2>
              <span className="cv-step">1</span> Watch folder
            </h2>
            <span className={state.running ? 'cv-state-pill is-active' : 'cv-state-pill'}>{pill}</span>
          </div>
          {shell.hotFolderError ? (
            <div className="notice error" role="alert">
              <span>{shell.hotFolderError}</span>
              {!loaded ? (
                <button type="button" className="link" disabled={shell.locked} onClick={shell.retryHotFolder}>
                  Retry
                </button>
              ) : null}
            </div>
          ) : null}
          {FOLDER_FIELDS.map((field) => (
            <FolderField
              key={field.key}
              field={field}
              folder={draft[field.key]}
              disabled={inputsDisabled}
              onChoose={() => chooseFolder(field.key)}
            />
          ))}
          <div className="cv-folder-idle">
            <Icon name="folder" width={36} height={36} />
            <strong>{idleTitle}</strong>
            <span>
              {active
                ? 'Keep Print open. New completed files will be sent automatically.'
                : 'Choose your folders and printers, then start monitoring.'}
            </span>
          </div>
          <button type="button" className="link" onClick={() => shell.navigate('history')}>
            View print history
          </button>
        </section>
        <aside className="control-column automation-controls" aria-label="Print settings and action">
          <div className="control-scroll">
            <PresetPicker
              presets={shell.presets}
              chosenIds={draftPresetIds(draft)}
              rotation
              disabled={inputsDisabled}
              nextSlot={active ? (state.nextPrinter ?? null) : null}
              onManage={() => shell.navigate('settings')}
              onChange={(ids) => watch.changeDraft({ presetIds: ids, presetId: ids[0] ?? '' })}
            />
            <label className="cv-check-row">
              <input
                type="checkbox"
                checked={Boolean(draft.includeExisting)}
                disabled={inputsDisabled}
                onChange={(event) => watch.changeDraft({ includeExisting: event.target.checked })}
              />
              <span>
                Include existing unprinted files
                <small>Previously submitted files are not printed again.</small>
              </span>
            </label>
            {watch.saveError ? (
              <p className="inline-error" role="alert">
                {watch.saveError}
              </p>
            ) : null}
            {state.error ? (
              <p className="inline-error" role="alert">
                {state.error}
              </p>
            ) : null}
            <p className="field-note" role="status">
              {statusNote(active, watch.saving, problem)}
            </p>
          </div>
          <div className="automation-actions">
            {active ? (
              <button
                type="button"
                className="button primary"
                disabled={shell.stopInProgress || Boolean(state.stopping)}
                onClick={shell.stopHotFolder}
              >
                Stop monitoring
              </button>
            ) : (
              <button
                type="button"
                className="button primary"
                disabled={shell.locked || watch.saving || Boolean(problem) || !loaded}
                onClick={start}
              >
                Start monitoring &amp; printing
              </button>
            )}
            <p className="cv-action-note">No sheets print until you press Start.</p>
          </div>
        </aside>
      </div>
    </section>
  );
}
