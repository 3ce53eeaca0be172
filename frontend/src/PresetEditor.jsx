// The preset editor: one preset being created or changed, its driver settings, colour handling,
// print size, offsets and image resolution.
import * as api from './api.js';
import { Icon } from './icons.jsx';
import { IS_WINDOWS, OS_NAME } from './platform.js';
import {
  colorReadinessText,
  colorSettings,
  presetSummaryLine,
  profileClassLabel,
  profileUsabilityText,
  queueStateLabel,
} from './rules.js';
import { LengthInput, lengthText, useUnits } from './units.jsx';

const OFFSET_LIMIT_MM = 50;

const COLOR_HANDLING = [
  ['printer', 'Printer manages colors'],
  ['application', 'CORVANTA manages colors'],
];

export function draftFromPreset(preset) {
  return {
    name: preset?.name ?? '',
    printerId: preset?.printerId ?? '',
    scalePercent: preset?.scalePercent === undefined || preset?.scalePercent === null ? '100' : String(preset.scalePercent),
    offsetXMm: preset?.offsetXMm === undefined || preset?.offsetXMm === null ? '0' : String(preset.offsetXMm),
    offsetYMm: preset?.offsetYMm === undefined || preset?.offsetYMm === null ? '0' : String(preset.offsetYMm),
    pngDpi: preset?.pngDpi === undefined || preset?.pngDpi === null ? '' : String(preset.pngDpi),
    colorManagement: colorSettings(preset),
  };
}

export function newPresetDraft(printers) {
  const draft = draftFromPreset(null);
  if (printers.length !== 1) return draft;
  return { ...draft, printerId: printers[0].id, name: printers[0].name };
}

function offsetNumber(text) {
  return text.trim() === '' ? 0 : Number(text);
}

export function editorValidationMessage(draft, printers, unit) {
  if (!draft.printerId) return 'Choose a printer.';
  if (!printers.some((p) => p.id === draft.printerId)) return 'This printer is unavailable. Refresh the printer list.';
  const scale = Number(draft.scalePercent);
  if (draft.scalePercent.trim() === '' || !Number.isFinite(scale) || scale < 10 || scale > 200) {
    return 'Scale must be between 10% and 200%.';
  }
  const offsetsValid = [draft.offsetXMm, draft.offsetYMm].every((text) => {
    const mm = offsetNumber(text);
    return Number.isFinite(mm) && Math.abs(mm) <= OFFSET_LIMIT_MM;
  });
  if (!offsetsValid) {
    return `Printer offsets must be between ${lengthText(-OFFSET_LIMIT_MM, unit)} and ${lengthText(OFFSET_LIMIT_MM, unit)}.`;
  }
  const dpi = Number(draft.pngDpi);
  if (draft.pngDpi.trim() !== '' && (!Number.isFinite(dpi) || dpi < 1 || dpi > 9600)) {
    return 'Image resolution must be between 1 and 9600 DPI.';
  }
  return '';
}

export function presetForm(editor, printers) {
  const { draft } = editor;
  const printer = printers.find((p) => p.id === draft.printerId);
  const form = {
    name: draft.name.trim() || printer?.name || '',
    printerId: draft.printerId,
    scalePercent: Number(draft.scalePercent),
    offsetXMm: offsetNumber(draft.offsetXMm),
    offsetYMm: offsetNumber(draft.offsetYMm),
    pngDpi: draft.pngDpi.trim() === '' ? null : Number(draft.pngDpi),
    colorManagement: draft.colorManagement,
  };
  return editor.id ? { id: editor.id, ...form } : form;
}

export function jobSourcesRunning(shell) {
  return Boolean(shell.hotFolderActive || shell.eventsState?.running || shell.assistantState?.running);
}

export function presetInUse(shell, id) {
  if (!id) return false;
  const events = shell.eventsState;
  if (events?.running && (events.presetId === id || (events.presetIds ?? []).includes(id))) return true;
  if (shell.assistantState?.running && (shell.assistantState.allowedPresetIds ?? []).includes(id)) return true;
  return shell.hotFolderActive && shell.hotFolderPresets.includes(id);
}

function saveNoticeText(preset, readiness) {
  if (!preset.settingsReady) return `${preset.name} saved. Open its printer settings to choose paper, color and quality.`;
  return readiness ? `${preset.name} saved. ${readiness}` : `${preset.name} saved.`;
}

const RENDERING_INTENTS = [
  ['perceptual', 'Perceptual'],
  ['relativeColorimetric', 'Relative colorimetric'],
  ['saturation', 'Saturation'],
  ['absoluteColorimetric', 'Absolute colorimetric'],
];

// Option groups by profile class, in the order their first profile appears.
export function profileGroups(profiles) {
  const groups = new Map();
  for (const profile of profiles) {
    const label = profileClassLabel(profile);
    if (!groups.has(label)) groups.set(label, []);
    groups.get(label).push(profile);
  }
  return [...groups];
}

function firstProfileOption(shell) {
  if (!shell.profilesLoaded) return shell.profilesError ? 'Choose an ICC profile' : 'Looking for profiles…';
  return shell.profiles.length === 0 ? 'No ICC profiles found' : 'Choose an ICC profile';
}

function profileDetails(shell, profile) {
  if (profile) return `${profile.colorSpace || 'Unknown color space'} · ${profileClassLabel(profile)}`;
  if (shell.profilesLoaded && shell.profiles.length === 0) {
    return 'No ICC profiles were found. Import an ICC file or refresh after installing profiles.';
  }
  return 'All installed and imported ICC profiles are listed. Select one to see its color space and type.';
}

export function ProfilePicker({ shell, color, disabled, onChoose, onImport }) {
  const listed = shell.profiles.some((p) => p.id === color.profileId);
  return (
    <>
      <div className="field-heading">
        <label htmlFor="printer-profile">ICC profile</label>
        <button type="button" className="link" disabled={disabled} onClick={shell.refreshProfiles}>
          Refresh profiles
        </button>
      </div>
      <div className="profile-picker">
        <select
          id="printer-profile"
          aria-describedby="profile-details"
          value={color.profileId ?? ''}
          disabled={disabled || !shell.profilesLoaded}
          onChange={(e) => onChoose(e.target.value || null)}
        >
          <option value="">{firstProfileOption(shell)}</option>
          {color.profileId && !listed ? <option value={color.profileId}>Saved profile unavailable</option> : null}
          {profileGroups(shell.profiles).map(([label, members]) => (
            <optgroup key={label} label={label}>
              {members.map((profile) => (
                <option key={profile.id} value={profile.id}>
                  {profile.name}
                </option>
              ))}
            </optgroup>
          ))}
        </select>
        <button type="button" className="button small" disabled={disabled} onClick={onImport}>
          Import ICC profile
        </button>
      </div>
    </>
  );
}

function ApplicationColor({ shell, draft, savedCopy, disabled, driverSettingsUsable, onColor, onImport }) {
  const color = draft.colorManagement;
  const profile = shell.profiles.find((p) => p.id === color.profileId);
  const unusable = profileUsabilityText(profile);
  const paper = savedCopy && savedCopy.printerId === draft.printerId ? savedCopy.summary : undefined;
  const readiness = colorReadinessText({ colorManagement: color, summary: paper }, shell.profiles, shell.profilesLoaded, shell.profilesError);
  return (
    <>
      <ProfilePicker shell={shell} color={color} disabled={disabled} onChoose={(id) => onColor('profileId', id)} onImport={onImport} />
      <p className="field-note" id="profile-details">
        {profileDetails(shell, profile)}
      </p>
      {unusable ? (
        <p className="color-setup-note" role="status">{`${unusable} You can save this selection, but printing stays unavailable.`}</p>
      ) : null}
      {shell.profilesError ? (
        <p className="inline-error" role="alert">
          {shell.profilesError}
        </p>
      ) : null}
      <div className="color-options">
        <div className="field">
          <label htmlFor="rendering-intent">Rendering intent</label>
          <select
            id="rendering-intent"
            value={color.renderingIntent}
            disabled={disabled}
            onChange={(e) => onColor('renderingIntent', e.target.value)}
          >
            {RENDERING_INTENTS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </div>
        <label className="check-row color-bpc">
          <input
            type="checkbox"
            checked={color.blackPointCompensation}
            disabled={disabled || (IS_WINDOWS && !color.blackPointCompensation)}
            onChange={(e) => onColor('blackPointCompensation', e.target.checked)}
          />
          {IS_WINDOWS ? 'Black point compensation (unavailable with Windows ICM)' : 'Black point compensation'}
        </label>
      </div>
      <div className="driver-color-confirmation">
        <p>
          Disable color correction in <strong>Printer settings</strong> so the printer does not apply a second color
          conversion.
        </p>
        <label className="check-row">
          <input
            type="checkbox"
            checked={color.driverColorManagementDisabled}
            disabled={disabled || !driverSettingsUsable}
            onChange={(e) => onColor('driverColorManagementDisabled', e.target.checked)}
          />
          I disabled printer color correction in Printer settings
        </label>
        {driverSettingsUsable ? null : <p className="field-note">Save Printer settings first, then confirm here.</p>}
      </div>
      <p className="field-note">PDFs are rendered at 300 DPI for color conversion. The preview shows layout, not a color proof.</p>
      {readiness && !unusable ? (
        <p className="color-setup-note" role="status">{`${readiness} You can save this preset and finish setup later.`}</p>
      ) : null}
    </>
  );
}

function PrinterField({ shell, draft, savedCopy, disabled, onPrinter }) {
  const draftPrinter = shell.printers.find((p) => p.id === draft.printerId);
  const unlisted = draft.printerId && !draftPrinter;
  return (
    <div className="field">
      <div className="field-heading">
        <label htmlFor="printer-select">Printer</label>
        <button type="button" className="link" disabled={shell.locked} onClick={shell.refreshPrinters}>
          Refresh printers
        </button>
      </div>
      <select id="printer-select" value={draft.printerId} disabled={disabled} onChange={(e) => onPrinter(e.target.value)}>
        <option value="">Choose a printer</option>
        {unlisted ? (
          <option value={draft.printerId}>{`${savedCopy?.printerName || draft.printerId} · unavailable`}</option>
        ) : null}
        {shell.printers.map((printer) => (
          <option key={printer.id} value={printer.id}>
            {IS_WINDOWS ? printer.name : `${printer.name} · ${printer.id}`}
          </option>
        ))}
      </select>
      {draftPrinter ? (
        <p className="field-note">
          {[queueStateLabel(draftPrinter), ...(draftPrinter.reasons ?? [])].join(' · ')}
        </p>
      ) : null}
      {shell.printersError ? <p className="inline-error">{shell.printersError}</p> : null}
      {shell.printers.length === 0 ? <p className="field-note">{`Add a printer in ${OS_NAME}, then refresh.`}</p> : null}
      {savedCopy && savedCopy.printerId !== draft.printerId ? (
        <p className="field-note">Changing printers clears this preset’s native print settings.</p>
      ) : null}
    </div>
  );
}

export function PresetEditor({ shell }) {
  const { unit } = useUnits();
  const { editor } = shell;
  const { draft } = editor;
  const savedCopy = editor.id ? shell.presets.find((p) => p.id === editor.id) : undefined;
  const inUse = presetInUse(shell, editor.id);
  const inputsDisabled = shell.locked || inUse;
  const message = editorValidationMessage(draft, shell.printers, unit);
  const driverSettingsUsable = Boolean(savedCopy?.settingsReady && savedCopy.printerId === draft.printerId);
  const blocked = shell.locked || inUse || message !== '';

  const changeField = (field, value) => {
    shell.updateEditorDraft((previous) => {
      const next = { ...previous, [field]: value };
      if (field === 'printerId' && value !== previous.printerId) {
        next.colorManagement = { ...previous.colorManagement, driverColorManagementDisabled: false };
        const before = shell.printers.find((p) => p.id === previous.printerId);
        if (!editor.id && (previous.name === '' || previous.name === before?.name)) {
          next.name = shell.printers.find((p) => p.id === value)?.name ?? '';
        }
      }
      return next;
    });
  };

  const changeColor = (field, value) => {
    shell.updateEditorDraft((previous) => {
      const color = { ...previous.colorManagement, [field]: value };
      if (field === 'mode') color.driverColorManagementDisabled = false;
      return { ...previous, colorManagement: color };
    });
  };

  const savePreset = async () => {
    const saved = await api.savePreset(presetForm(editor, shell.printers));
    shell.takeSavedPreset(saved);
    return saved;
  };

  const save = () => {
    if (blocked) return;
    shell.runBusy('Saving preset', async () => {
      const saved = await savePreset();
      shell.closeEditor();
      const readiness = colorReadinessText(saved, shell.profiles, shell.profilesLoaded, shell.profilesError);
      shell.showNotice(readiness ? 'warning' : 'success', saveNoticeText(saved, readiness));
    });
  };

  const openPrinterSettings = () => {
    if (blocked) return;
    shell.runBusy('Printer settings open', async () => {
      const saved = await savePreset();
      const answer = await api.openPrintSettings(saved.id);
      shell.takeSavedPreset(answer.preset);
      shell.recheckArtwork();
      shell.showNotice('info', answer.saved ? 'Printer settings saved.' : 'Printer settings closed without saving changes.');
    });
  };

  const importProfile = () => {
    if (shell.locked || inUse) return;
    shell.runBusy('Importing ICC profile', async () => {
      const imported = await api.importColorProfile();
      if (imported === null) return;
      shell.takeImportedProfile(imported);
      changeColor('profileId', imported.id);
      await shell.loadProfiles();
    });
  };

  return (
    <>
      <button
        type="button"
        className="link back-link"
        disabled={shell.busyLabel !== ''}
        onClick={() => shell.navigate('settings')}
      >
        <Icon name="back" width={16} height={16} />
        Back to presets
      </button>
      <div className="section-title">
        <h1>{editor.id ? 'Edit preset' : 'Create a new preset'}</h1>
        <p>Choose the printer and settings for this preset.</p>
      </div>
      <div className="panel preset-editor">
        {inUse ? (
          <div className="notice info">
            <span>This preset is in use. Stop Automation or Assistant before changing it.</span>
          </div>
        ) : null}
        <div className="field">
          <label htmlFor="preset-name">
            Preset name <span className="optional">optional</span>
          </label>
          <input
            id="preset-name"
            type="text"
            maxLength={100}
            value={draft.name}
            placeholder={shell.printers.find((p) => p.id === draft.printerId)?.name ?? 'Uses the printer name'}
            disabled={inputsDisabled}
            onChange={(e) => changeField('name', e.target.value)}
          />
        </div>
        <PrinterField
          shell={shell}
          draft={draft}
          savedCopy={savedCopy}
          disabled={inputsDisabled}
          onPrinter={(id) => changeField('printerId', id)}
        />
        <div className="native-settings">
          <span className="field-label">Paper, color, media &amp; quality</span>
          <p>
            {driverSettingsUsable
              ? presetSummaryLine(savedCopy, shell.profiles, false)
              : 'Choose these in your printer’s native settings.'}
          </p>
          <button type="button" className="button" disabled={blocked} onClick={openPrinterSettings}>
            <Icon name="settings" />
            Printer settings…
          </button>
          {!editor.id || shell.editorDirty ? (
            <p className="field-note">Your preset is saved before opening printer settings.</p>
          ) : null}
        </div>
        <section className="color-management" aria-labelledby="color-management-heading">
          <h2 id="color-management-heading">Color management</h2>
          <div className="field">
            <label htmlFor="color-handling">Color handling</label>
            <select
              id="color-handling"
              value={draft.colorManagement.mode}
              disabled={inputsDisabled}
              onChange={(e) => changeColor('mode', e.target.value)}
            >
              {COLOR_HANDLING.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </div>
          {draft.colorManagement.mode === 'application' ? (
            <ApplicationColor
              shell={shell}
              draft={draft}
              savedCopy={savedCopy}
              disabled={inputsDisabled}
              driverSettingsUsable={driverSettingsUsable}
              onColor={changeColor}
              onImport={importProfile}
            />
          ) : (
            <p className="field-note">{`${OS_NAME} and your printer handle color. Choose paper, color and quality in Printer settings.`}</p>
          )}
        </section>
        {editor.id ? (
          <div className="native-settings">
            <span className="field-label">Template &amp; equipment calibration</span>
            <p>Print your own template or a ruler, check the fit, and update this preset after checking a test print.</p>
            <button
              type="button"
              className="button"
              disabled={shell.locked || shell.editorDirty || inUse || jobSourcesRunning(shell)}
              onClick={() => shell.requestCalibration({ presetId: editor.id })}
            >
              Calibrate my printer
            </button>
            {shell.editorDirty ? <p className="field-note">Save your changes before starting calibration.</p> : null}
          </div>
        ) : null}
        <div className="field short-field">
          <label htmlFor="scale-percent">Print size (%)</label>
          <input
            id="scale-percent"
            type="number"
            min={10}
            max={200}
            step="any"
            value={draft.scalePercent}
            disabled={inputsDisabled}
            onChange={(e) => changeField('scalePercent', e.target.value)}
          />
          <p className="field-note">
            100% is the original size. Increase to print larger; decrease to print smaller. This is a Print setting,
            separate from the printer window.
          </p>
        </div>
        <div className="booth-dimensions">
          {[
            ['offsetXMm', 'offset-x', `Horizontal offset, ${unit} (+ right)`],
            ['offsetYMm', 'offset-y', `Vertical offset, ${unit} (+ down)`],
          ].map(([field, id, label]) => (
            <div className="field" key={field}>
              <label htmlFor={id}>{label}</label>
              <LengthInput
                id={id}
                value={draft[field]}
                min={-OFFSET_LIMIT_MM}
                max={OFFSET_LIMIT_MM}
                disabled={inputsDisabled}
                onChange={(mm) => changeField(field, mm)}
              />
            </div>
          ))}
        </div>
        <p className="field-note">
          0 means no extra shift; it does not remove printer margins. Offsets move the print without changing its size.
          Review printer preview; cropped edges require acknowledgment.
        </p>
        <details className="details advanced">
          <summary>Advanced</summary>
          <div className="field">
            <label htmlFor="png-dpi">Image resolution override</label>
            <input
              id="png-dpi"
              type="number"
              min={1}
              max={9600}
              step="any"
              value={draft.pngDpi}
              placeholder="Use the file’s resolution"
              disabled={inputsDisabled}
              onChange={(e) => changeField('pngDpi', e.target.value)}
            />
            <p className="field-note">100% uses pixels divided by DPI.</p>
          </div>
        </details>
        {message ? <p className="inline-error">{message}</p> : null}
        <div className="editor-actions">
          <p className="field-note">{shell.editorDirty ? 'Unsaved changes' : 'Available in Manual and Automated'}</p>
          <button type="button" className="button" disabled={shell.busyLabel !== ''} onClick={() => shell.navigate('settings')}>
            Cancel
          </button>
          <button type="button" className="button primary" disabled={blocked} onClick={save}>
            Save preset
          </button>
        </div>
      </div>
      {editor.id ? <DeleteArea shell={shell} name={savedCopy?.name ?? draft.name} blocked={shell.locked || inUse || shell.editorDirty} /> : null}
    </>
  );
}

function DeleteArea({ shell, name, blocked }) {
  const remove = () => {
    if (blocked) return;
    shell.runBusy('Deleting preset', async () => {
      await api.deletePreset(shell.editor.id);
      shell.forgetPreset(shell.editor.id);
      const app = await api.getAppState();
      shell.takeAppState(app);
      shell.showNotice('success', 'Preset deleted.');
    });
  };
  if (!shell.deleteConfirmation) {
    return (
      <div className="delete-area">
        <button type="button" className="link muted-link" disabled={blocked} onClick={() => shell.setDeleteConfirmation(true)}>
          Delete preset
        </button>
      </div>
    );
  }
  return (
    <div className="delete-area">
      <span>{`Delete “${name}”?`}</span>
      <button type="button" className="link danger" disabled={blocked} onClick={remove}>
        Delete preset
      </button>
      <button type="button" className="link" disabled={shell.locked} onClick={() => shell.setDeleteConfirmation(false)}>
        Keep preset
      </button>
    </div>
  );
}
