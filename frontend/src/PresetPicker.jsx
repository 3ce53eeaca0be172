// "Printers & presets": the chosen preset, or a rotation of up to three, and a drawer to change it.
import { useState } from 'react';
import { presetRotationCheck } from './rules.js';
import { ChoiceCard } from './widgets.jsx';

function slotLine(preset) {
  return [
    preset.summary?.paperName || 'Paper not configured',
    `${preset.scalePercent}%`,
    preset.colorManagement?.mode === 'application' ? 'ICC profile' : 'Printer colors',
  ].join(' · ');
}

export function PresetPicker({ presets, chosenIds, rotation = false, disabled = false, nextSlot = null, onManage, onChange }) {
  // null: closed; { slot: n }: changing slot n; { adding: true }
  const [drawer, setDrawer] = useState(null);
  const slots = chosenIds.length ? chosenIds : [null];
  const byId = (id) => presets.find((p) => p.id === id);

  const report = (ids) => {
    setDrawer(null);
    onChange(ids);
  };
  const reasonFor = (preset) => {
    if (!rotation || !drawer) return '';
    const others = chosenIds.filter((id, index) => (drawer.adding || index !== drawer.slot) && byId(id));
    return presetRotationCheck(presets, [...others, preset.id]);
  };
  const choose = (preset) => {
    if (drawer.adding) return report([...chosenIds, preset.id]);
    if (!chosenIds.length) return report([preset.id]);
    const next = chosenIds.slice();
    next[drawer.slot] = preset.id;
    return report(next);
  };

  return (
    <div className="cv-preset-picker">
      <div className="cv-setup-heading">
        <h2>
          <span className="cv-step">2</span> Printers &amp; presets
        </h2>
        {onManage ? (
          <button type="button" className="link" disabled={disabled} onClick={onManage}>
            Manage
          </button>
        ) : null}
      </div>
      <div className="cv-setup-slots" aria-label={rotation ? 'Printer rotation' : 'Selected printer'}>
        {slots.map((id, index) => {
          const preset = id ? byId(id) : undefined;
          const open = Boolean(drawer && !drawer.adding && drawer.slot === index);
          return (
            <div className="cv-setup-slot" key={`${index}-${id ?? ''}`}>
              <span className={index === nextSlot ? 'cv-step is-next' : 'cv-step'}>{index + 1}</span>
              <button
                type="button"
                className="cv-setup-select"
                disabled={disabled}
                aria-expanded={open ? 'true' : 'false'}
                aria-label={preset ? `Change preset ${preset.name}` : 'Choose printer preset'}
                onClick={() => setDrawer(open ? null : { slot: index })}
              >
                <strong>{preset ? preset.printerName : 'Choose printer'}</strong>
                <span>{preset ? preset.name : 'Select saved settings'}</span>
                {preset ? <small>{slotLine(preset)}</small> : null}
              </button>
              {rotation && index > 0 ? (
                <button
                  type="button"
                  className="cv-setup-remove"
                  disabled={disabled}
                  aria-label={`Remove ${preset ? preset.name : 'printer'} from rotation`}
                  onClick={() => report(chosenIds.filter((_, at) => at !== index))}
                >
                  ×
                </button>
              ) : null}
            </div>
          );
        })}
      </div>
      {rotation && chosenIds.length > 0 && chosenIds.length < 3 ? (
        <button
          type="button"
          className="button cv-add-printer"
          disabled={disabled}
          onClick={() => setDrawer(drawer?.adding ? null : { adding: true })}
        >
          + Add printer
        </button>
      ) : null}
      {drawer ? (
        <div className="cv-setup-choices">
          <div className="cv-drawer-heading">
            <span>{drawer.adding ? 'Add another printer' : 'Choose printer preset'}</span>
            <button type="button" className="link" onClick={() => setDrawer(null)}>
              Cancel
            </button>
          </div>
          {presets.length === 0 ? (
            <p className="field-note">Create a preset in Printer presets to continue.</p>
          ) : (
            <div className="cv-preset-choices" role="group" aria-label={drawer.adding ? 'Additional printers' : 'Printer presets'}>
              {presets.map((preset) => {
                const reason = reasonFor(preset);
                return (
                  <ChoiceCard
                    key={preset.id}
                    title={preset.name}
                    description={preset.printerName}
                    meta={reason || `${preset.summary?.paperName || 'Paper not saved'} · ${preset.scalePercent}%`}
                    selected={!drawer.adding && chosenIds[drawer.slot] === preset.id}
                    disabled={disabled || Boolean(reason)}
                    label={`${drawer.adding ? 'Add' : 'Use'} preset ${preset.name}`}
                    onClick={() => choose(preset)}
                  />
                );
              })}
            </div>
          )}
        </div>
      ) : null}
      <p className="cv-rotation-note">
        {!rotation
          ? 'Each sheet prints on this printer.'
          : chosenIds.length >= 2
            ? `Sheets go to printers ${chosenIds.map((_, i) => i + 1).join(' → ')} → 1. All copies of each sheet stay together.`
            : 'Add up to two more printers using the same paper size.'}
      </p>
    </div>
  );
}
