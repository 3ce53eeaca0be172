// The Printer presets tab: the saved presets and the ways to make or calibrate one.
import { Icon } from './icons.jsx';
import { draftFromPreset, jobSourcesRunning, newPresetDraft, PresetEditor } from './PresetEditor.jsx';
import { presetSummaryLine } from './rules.js';

function PresetItem({ preset, shell }) {
  const busyWithJobs = jobSourcesRunning(shell);
  const usedByAutomation = shell.hotFolderActive && shell.hotFolderPresets.includes(preset.id);
  return (
    <article className="preset-item">
      <div>
        <strong>{preset.name}</strong>
        <div className="preset-printer">
          <Icon name="printer" width={15} height={15} />
          <span>{preset.printerName || preset.printerId}</span>
        </div>
        <div className="preset-spec">{presetSummaryLine(preset, shell.profiles, false)}</div>
        {usedByAutomation ? <span className="in-use">Used by running automation</span> : null}
      </div>
      <div className="preset-item-actions">
        <button
          type="button"
          className="button"
          aria-label={`Calibrate ${preset.name}`}
          disabled={shell.locked || busyWithJobs}
          onClick={() => shell.requestCalibration({ presetId: preset.id })}
        >
          Calibrate
        </button>
        <button
          type="button"
          className="button"
          aria-label={`Edit ${preset.name}`}
          disabled={shell.locked}
          onClick={() => shell.openEditor(preset.id, draftFromPreset(preset))}
        >
          Edit
        </button>
      </div>
    </article>
  );
}

export function PresetsPanel({ shell, hidden }) {
  return (
    <section id="panel-settings" role="tabpanel" aria-labelledby="tab-settings" hidden={hidden}>
      {shell.editor ? <PresetEditor shell={shell} /> : <PresetList shell={shell} />}
    </section>
  );
}

function PresetList({ shell }) {
  return (
    <>
      <div className="section-title">
        <h1>Print presets</h1>
        <p>Saved settings for Manual and Automated printing.</p>
      </div>
      <div className="preset-list">
        {shell.presets.length === 0 ? (
          <p className="empty-presets">No presets yet. Create one to save your printer settings.</p>
        ) : (
          shell.presets.map((preset) => <PresetItem key={preset.id} preset={preset} shell={shell} />)
        )}
      </div>
      <div className="cal-actions preset-page-actions">
        <button
          type="button"
          className="button primary create-preset"
          disabled={shell.locked}
          onClick={() => shell.requestCalibration({ create: true })}
        >
          <Icon name="plus" />
          Create a new preset
        </button>
        <button
          type="button"
          className="button"
          disabled={shell.locked || jobSourcesRunning(shell)}
          onClick={() => shell.requestCalibration({ presetId: shell.selectedPresetId })}
        >
          Calibrate my printer
        </button>
        <button
          type="button"
          className="link"
          disabled={shell.locked}
          onClick={() => shell.openEditor(null, newPresetDraft(shell.printers))}
        >
          Set up without calibration
        </button>
      </div>
    </>
  );
}
