// The calibration wizard's steps, one component each: what the step shows between the progress
// line and the footer. The wizard owns the state and the operations; a step only renders them.
import { MAX_OFFSET_MM, round4, toNumber } from './calibration.js';
import { CutLineIllustration, SourceList, sourceItems } from './CalibrationPanels.jsx';
import { lastPathComponent } from './rules.js';
import { LengthInput } from './units.jsx';
import { ChoiceCard, SegmentedControl } from './widgets.jsx';

export const MOVE_STEP_MM = 0.254;

const FIT_RESULTS = [
  ['perfect', 'The fit is right'],
  ['small', 'Too small'],
  ['large', 'Too large'],
  ['shift', 'Off-center'],
];

const NEEDS = [
  ['1', 'Your printer & paper', 'Use your normal magnet or button paper.'],
  ['2', 'A real ruler', 'Start with our printed ruler. No file needed.'],
  ['3', 'Your cutter, for a final check', 'After calibration, print your template and try one cut.'],
];

const MOVES = [
  ['Move left', 'offsetXmm', -MOVE_STEP_MM],
  ['Move right', 'offsetXmm', MOVE_STEP_MM],
  ['Move up', 'offsetYmm', -MOVE_STEP_MM],
  ['Move down', 'offsetYmm', MOVE_STEP_MM],
];

const OFFSET_FIELDS = [
  ['cal-offset-x', 'Horizontal (+ right)', 'offsetXmm'],
  ['cal-offset-y', 'Vertical (+ down)', 'offsetYmm'],
];

export function StepHeading({ headingRef, children }) {
  return (
    <h2 ref={headingRef} tabIndex={-1}>
      {children}
    </h2>
  );
}

export function IntroStep({ headingRef }) {
  return (
    <>
      <StepHeading headingRef={headingRef}>Make your magnets and buttons fit</StepHeading>
      <p>Print a sample, check its size, then save the settings that work.</p>
      <ol className="cal-needs">
        {NEEDS.map(([n, title, text]) => (
          <li key={n}>
            <span className="cv-step">{n}</span>
            <strong>{title}</strong>
            <span>{text}</span>
          </li>
        ))}
      </ol>
      <p className="field-note">Nothing prints until you choose to print a test sheet.</p>
    </>
  );
}

export function PrinterStep({ headingRef, state, dispatch, presets, printers, locked, onSwitchKind, onRefresh, onChoose }) {
  const { sourceKind, search, page, selectedSourceId, draft } = state;
  return (
    <>
      <StepHeading headingRef={headingRef}>Which printer will you use?</StepHeading>
      <SegmentedControl
        label="Start calibration from"
        value={sourceKind}
        disabled={locked}
        options={[
          { value: 'preset', label: 'Saved preset' },
          { value: 'printer', label: 'Printer' },
        ]}
        onChange={onSwitchKind}
      />
      <input
        type="search"
        aria-label={sourceKind === 'preset' ? 'Search presets' : 'Search printers'}
        placeholder="Search by name"
        value={search}
        disabled={locked}
        onChange={(event) => dispatch({ type: 'searchChanged', text: event.target.value })}
      />
      {sourceKind === 'printer' && onRefresh ? (
        <button type="button" className="button" disabled={locked} onClick={onRefresh}>
          Refresh
        </button>
      ) : null}
      <SourceList
        kind={sourceKind}
        items={sourceItems(sourceKind, presets, printers, search)}
        page={page}
        searching={search.trim() !== ''}
        selectedId={selectedSourceId}
        locked={locked}
        onChoose={onChoose}
        onPage={(next) => dispatch({ type: 'pageChanged', page: next })}
      />
      <p className="field-note">
        {draft ? `Selected: ${draft.printerName}` : 'Choose a printer to continue.'}{' '}
        {sourceKind === 'preset' ? 'Changes are saved only after you check a test print.' : 'A new preset is saved at the end.'}
      </p>
    </>
  );
}

export function PaperStep({ headingRef, draft, locked, colorGateOpen, onOpenSettings, onConfirmColor }) {
  const settingsReady = Boolean(draft?.settingsReady);
  const paperName = draft?.summary?.paperName ?? '';
  return (
    <>
      <StepHeading headingRef={headingRef}>{'Set your paper & quality'}</StepHeading>
      <p>Use the same paper you will print your magnets or buttons on.</p>
      <dl className="cal-paper-summary">
        <dt>Printer</dt>
        <dd>{draft?.printerName}</dd>
        <dt>Paper size</dt>
        <dd>{settingsReady ? paperName || 'Saved in printer settings' : 'Not set yet'}</dd>
        <dt>Paper type &amp; quality</dt>
        <dd>{settingsReady ? 'Saved in printer settings' : 'Not set yet'}</dd>
      </dl>
      <button type="button" className="button" disabled={locked || !draft} onClick={onOpenSettings}>
        Open printer settings…
      </button>
      <p className="field-note">
        Choose paper size, paper type and quality in the Windows window. Keep Fit to page off. Print size is adjusted here in
        Print.
      </p>
      {!colorGateOpen && draft?.colorManagement?.mode === 'application' ? (
        <label className="check-row">
          <input
            type="checkbox"
            checked={Boolean(draft?.colorManagement?.driverColorManagementDisabled)}
            disabled={locked || !settingsReady}
            onChange={(event) => onConfirmColor(event.target.checked)}
          />
          <span>This preset uses an ICC profile. I turned off the printer’s own color correction in printer settings.</span>
        </label>
      ) : null}
    </>
  );
}

export function SourceStep({ headingRef, state, locked, lengthText, onUseRuler, onUseTemplate }) {
  const { rulerFacts, testSheet, pickedTemplate } = state;
  const isRuler = Boolean(rulerFacts);
  let detail = <p>Choose one option above. Your file should contain one page.</p>;
  if (isRuler) {
    detail = (
      <>
        <strong>{`${lengthText(rulerFacts.expectedLengthMm)} ruler`}</strong>
        <p>Match the zeros. Measure to the last numbered mark, across and down.</p>
      </>
    );
  } else if (testSheet || pickedTemplate) {
    detail = (
      <>
        <strong title={lastPathComponent(testSheet)}>{lastPathComponent(pickedTemplate || testSheet)}</strong>
        <p>Check a known cut size from your template instructions, then try your cutter.</p>
      </>
    );
  }
  return (
    <>
      <StepHeading headingRef={headingRef}>What will you print?</StepHeading>
      <p>Start with the ruler — the easiest way to check print size.</p>
      <div className="file-size-choices">
        <ChoiceCard
          title="A printed ruler"
          description="Recommended · No file needed"
          icon="↔"
          selected={isRuler}
          disabled={locked}
          onClick={onUseRuler}
        />
        <ChoiceCard
          title="My magnet template"
          description="For checking your cutter and design position"
          icon="▧"
          selected={Boolean(testSheet) && !isRuler}
          disabled={locked}
          onClick={onUseTemplate}
        />
      </div>
      <div className="cal-source-detail">{detail}</div>
    </>
  );
}

export function PreviewStep({ headingRef, previewPanel, fits }) {
  return (
    <>
      <StepHeading headingRef={headingRef}>Your test sheet</StepHeading>
      <p>Change the size if needed. The preview updates automatically.</p>
      {previewPanel}
      {fits === false ? (
        <div className="notice error" role="alert">
          <span>This source does not fit the paper. Check the file and paper size.</span>
        </div>
      ) : null}
      <p className="field-note">Layout preview, not a color proof. We send exactly one copy.</p>
    </>
  );
}

export function EdgesStep({ headingRef, sheetStage, liveStatus }) {
  return (
    <>
      <StepHeading headingRef={headingRef}>Check the edges before printing</StepHeading>
      <p>Your printer cannot print all the way to the paper edge.</p>
      <div className="cal-edges">
        {sheetStage}
        <div>
          <p className="file-size-warning">
            This preview shows the clipped result. Check that no cut marks or details you need have disappeared.
          </p>
          <p>
            <strong>Are all the cut marks and details you need still visible?</strong>
          </p>
          <p className="field-note">
            Choose Back to adjust the size or paper. Choose Print this test sheet only if the crop is suitable for this test.
          </p>
        </div>
      </div>
      {liveStatus}
    </>
  );
}

export function WaitingStep({ headingRef }) {
  return (
    <>
      <span className="cal-mark" aria-hidden="true">
        ▤
      </span>
      <StepHeading headingRef={headingRef}>Wait for your test sheet</StepHeading>
      <p>
        One copy was sent to the printer.
        <br />
        Wait for it to come out and let the ink dry.
      </p>
      <p className="field-note">The system confirmed submission, not physical completion.</p>
    </>
  );
}

export function CheckStep({ headingRef, lastFit, disabled, onFit, onMeasure }) {
  return (
    <>
      <StepHeading headingRef={headingRef}>How does your sample fit?</StepHeading>
      <p>Cut one sample with your equipment. Choose what you see.</p>
      <div className="cal-result-grid">
        {FIT_RESULTS.map(([result, label]) => (
          <button
            key={result}
            type="button"
            className="cal-fit-choice"
            aria-pressed={lastFit === result ? 'true' : 'false'}
            disabled={disabled}
            onClick={() => onFit(result)}
          >
            <CutLineIllustration result={result} />
            <strong>{label}</strong>
          </button>
        ))}
      </div>
      <button type="button" className="cal-link" disabled={disabled} onClick={onMeasure}>
        I know the exact size — measure it
      </button>
      <p className="field-note">
        Size is right but a white edge remains? Check image bleed in the template. Scaling cannot repair missing artwork.
      </p>
    </>
  );
}

export function MeasureStep({ headingRef, isRuler, measurementPanel }) {
  return (
    <>
      <StepHeading headingRef={headingRef}>{isRuler ? 'Check the printed ruler' : 'Measure your template'}</StepHeading>
      {measurementPanel}
    </>
  );
}

export function AdjustStep({ headingRef, lastFit, previewPanel, locked, onCalculate }) {
  return (
    <>
      <StepHeading headingRef={headingRef}>
        {lastFit === 'small' ? 'Make the print a little larger' : 'Make the print a little smaller'}
      </StepHeading>
      <p>Adjust the print size, then review and print another sample.</p>
      {previewPanel}
      <button type="button" className="cal-link" disabled={locked} onClick={onCalculate}>
        I know the exact size — calculate it for me
      </button>
    </>
  );
}

export function PositionStep({ headingRef, adjustment, unit, lengthText, locked, sheetStage, liveStatus, dispatch }) {
  const canMove = (axis, delta) => Math.abs(round4(toNumber(adjustment[axis]) + delta)) <= MAX_OFFSET_MM;
  return (
    <>
      <StepHeading headingRef={headingRef}>Move the print into place</StepHeading>
      <p>Keep the size. Move the design toward the correct position.</p>
      <div className="cal-edges">
        {sheetStage}
        <div className="cal-position-controls">
          {MOVES.map(([label, axis, delta]) => (
            <button
              key={label}
              type="button"
              className="button"
              disabled={locked || !canMove(axis, delta)}
              onClick={() => dispatch({ type: 'offsetMoved', axis, delta })}
            >
              {label}
            </button>
          ))}
          <p className="field-note">
            {`0 means no extra shift. Printer margins stay the same. Each tap moves ${lengthText(MOVE_STEP_MM)}.`}
          </p>
          {OFFSET_FIELDS.map(([id, label, axis]) => (
            <div className="field" key={id}>
              <label htmlFor={id}>{`${label}, ${unit}`}</label>
              <LengthInput
                id={id}
                value={String(adjustment[axis])}
                disabled={locked}
                onChange={(mm) => dispatch({ type: 'offsetChanged', axis, value: mm })}
              />
            </div>
          ))}
        </div>
      </div>
      {liveStatus}
    </>
  );
}

export function SaveStep({ headingRef, state, dispatch, isRuler, paperName, updateTarget, locked, scaleText }) {
  const { draft, presetName, sourceKind, saveAsCopy, printedTest } = state;
  return (
    <>
      <span className="cal-mark" aria-hidden="true">
        ✓
      </span>
      <StepHeading headingRef={headingRef}>
        {isRuler ? 'Save the size you checked' : 'Your sample fits. Save these settings.'}
      </StepHeading>
      <p>{isRuler ? 'You confirmed the printed ruler matches a real ruler.' : 'You checked the print and tried your cutter.'}</p>
      <p className="cal-save-summary">
        {draft?.printerName}
        <br />
        {`${paperName} · Print size ${scaleText}`}
      </p>
      <div className="field">
        <label htmlFor="cal-preset-name">Preset name</label>
        <input
          id="cal-preset-name"
          type="text"
          maxLength={100}
          value={presetName}
          disabled={locked}
          onChange={(event) => dispatch({ type: 'presetNameChanged', name: event.target.value })}
        />
      </div>
      <p className="field-note">{updateTarget ? `Updates “${updateTarget.name}”.` : 'Saves a new preset.'}</p>
      {sourceKind === 'preset' ? (
        <button type="button" className="cal-link" disabled={locked} onClick={() => dispatch({ type: 'saveAsCopyToggled' })}>
          {saveAsCopy ? 'Update the original instead' : 'Save a copy instead'}
        </button>
      ) : null}
      <p className="cal-save-guidance">
        {'Use this preset with the same printer and paper. '}
        {isRuler
          ? 'Before making magnets or buttons, preview your template and test one cut.'
          : 'Preview and test again if you change your template or equipment.'}
        {printedTest?.acceptedClipping ? ' Saving also keeps the tested edge crop for automatic printing.' : ''}
      </p>
    </>
  );
}

export function DoneStep({ headingRef, isRuler, savedPreset }) {
  return (
    <>
      <span className="cal-mark" aria-hidden="true">
        ✓
      </span>
      <StepHeading headingRef={headingRef}>Your preset is ready</StepHeading>
      <p>
        <strong>{savedPreset?.name}</strong>
      </p>
      <p>
        {isRuler
          ? 'Next, print your magnet template and try your cutter. The ruler checks size; your template may still need a position or bleed adjustment.'
          : 'Choose this preset for the same printer, paper, template and equipment.'}
      </p>
      <p className="field-note">Changed your setup? Run this check again.</p>
    </>
  );
}
