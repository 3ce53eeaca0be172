// What the calibration wizard's steps show of what they are given: the source list, the sheet
// stage, the live status line, the print-size control, the measurement panel and the cut-line
// picture on the fit-result buttons.
import { MAX_SCALE, MIN_SCALE, percentText, toNumber } from './calibration.js';
import { useUnits } from './units.jsx';

const PAGE_SIZE = 4;

export function sourceItems(kind, presets, printers, search) {
  const needle = search.trim().toLocaleLowerCase();
  const items =
    kind === 'preset'
      ? presets.map((p) => ({ id: p.id, name: p.name, printerName: p.printerName ?? '' }))
      : printers.map((p) => ({ id: p.id, name: p.name, printerName: '' }));
  return items.filter((item) => `${item.name} ${item.printerName}`.toLocaleLowerCase().includes(needle));
}

function emptyListText(kind, searching) {
  if (searching) return 'No matches. Try another name.';
  return kind === 'preset' ? 'No saved presets. Choose Printer above.' : 'Add a printer in your computer settings, then Refresh.';
}

// Four rows a page; the page asked for, but at most the last one.
export function SourceList({ kind, items, page, searching, selectedId, locked, onChoose, onPage }) {
  const pageCount = Math.max(1, Math.ceil(items.length / PAGE_SIZE));
  const shown = Math.min(page, pageCount - 1);
  return (
    <>
      <div className="cal-source-list" role="group" aria-label={kind === 'preset' ? 'Saved presets' : 'Installed printers'}>
        {items.slice(shown * PAGE_SIZE, (shown + 1) * PAGE_SIZE).map((item) => {
          const selected = item.id === selectedId;
          return (
            <button
              key={item.id}
              type="button"
              className={selected ? 'cal-source-row is-selected' : 'cal-source-row'}
              aria-pressed={selected ? 'true' : 'false'}
              title={item.printerName ? `${item.name} · ${item.printerName}` : item.name}
              disabled={locked}
              onClick={() => onChoose(item.id)}
            >
              <strong>{item.name}</strong>
              {item.printerName ? <small>{item.printerName}</small> : null}
              <span aria-hidden="true">{selected ? '✓' : ''}</span>
            </button>
          );
        })}
        {items.length === 0 ? <p className="muted">{emptyListText(kind, searching)}</p> : null}
      </div>
      <p className="cal-source-line">
        {`${items.length} ${kind === 'preset' ? 'presets' : 'printers'} · Page ${shown + 1} of ${pageCount}`}
        <button
          type="button"
          className="cal-link"
          aria-label="Previous printers page"
          disabled={locked || shown === 0}
          onClick={() => onPage(shown - 1)}
        >
          Previous
        </button>
        <button
          type="button"
          className="cal-link"
          aria-label="Next printers page"
          disabled={locked || shown >= pageCount - 1}
          onClick={() => onPage(shown + 1)}
        >
          Next page
        </button>
      </p>
    </>
  );
}

export function SheetStage({ image, current, loading, error, fits }) {
  return (
    <div className={current ? 'cal-sheet-stage' : 'cal-sheet-stage is-stale'} aria-busy={loading ? 'true' : 'false'}>
      {image && current && fits !== false ? (
        <img src={image} alt="Actual print layout on your selected paper" />
      ) : (
        <p>
          {error || fits === false ? 'Choose the size of the whole sheet to see its print layout.' : 'Preparing your preview…'}
        </p>
      )}
    </div>
  );
}

function liveStatusContent({ adjustmentProblem, loading, error, prepared, fits, locked, onRetry }) {
  if (adjustmentProblem) return 'Enter a valid print size.';
  if (loading) return 'Updating preview…';
  if (error) {
    return (
      <>
        {error}{' '}
        <button type="button" className="cal-link" disabled={locked} onClick={onRetry}>
          Try preview again
        </button>
      </>
    );
  }
  if (prepared) return fits === false ? 'The file is larger than the paper. Choose File size & fitting.' : '✓ Preview is up to date';
  return 'Preparing preview…';
}

// `prepared`: the prepared preview belongs to the current test key.
export function LiveStatus(props) {
  const isError = Boolean(props.error) || props.fits === false;
  return (
    <p className={isError ? 'cal-live-status is-error' : 'cal-live-status'} aria-live="polite">
      {liveStatusContent(props)}
    </p>
  );
}

export function SizeControl({ scale, locked, problem, onStep, onChange }) {
  const value = toNumber(scale);
  return (
    <div className="cal-size-control" role="group" aria-label="Print size in CORVANTA Print">
      <label htmlFor="cal-scale">Print size (%)</label>
      <div>
        <button
          type="button"
          className="button"
          aria-label="Make print smaller"
          disabled={locked || value <= MIN_SCALE}
          onClick={() => onStep(-1)}
        >
          −
        </button>
        <input
          id="cal-scale"
          type="number"
          min={MIN_SCALE}
          max={MAX_SCALE}
          step="any"
          value={scale}
          disabled={locked}
          onChange={(event) => onChange(event.target.value)}
        />
        <button
          type="button"
          className="button"
          aria-label="Make print larger"
          disabled={locked || value >= MAX_SCALE}
          onClick={() => onStep(1)}
        >
          +
        </button>
      </div>
      <p className="field-note">
        100% is the original size.
        <br />A bigger number prints larger.
      </p>
      {problem ? <p className="inline-error">{problem}</p> : null}
    </div>
  );
}

function MeasureField({ id, label, value, disabled, onChange }) {
  const { unit } = useUnits();
  return (
    <div className="field">
      <label htmlFor={id}>{`${label} (${unit})`}</label>
      <input
        id={id}
        type="text"
        inputMode="decimal"
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

function MeasurementResult({ measurement }) {
  if (measurement.problem) return <p className="inline-error">{measurement.problem}</p>;
  return (
    <p className="cal-measure-result">
      {measurement.direction === 'keep'
        ? 'The size matches.'
        : `Print will ${measurement.direction} the size to ${percentText(measurement.scale)}.`}
    </p>
  );
}

// `texts` and `setters`: target width, measured width, target height and measured height.
export function MeasurementPanel({ rulerLengthMm, texts, setters, disabled, measurement }) {
  const { lengthText } = useUnits();
  const isRuler = rulerLengthMm !== null;
  const [targetWidth, measuredWidth] = texts;
  const field = (index, id, label) => (
    <MeasureField id={id} label={label} value={texts[index]} disabled={disabled} onChange={setters[index]} />
  );
  return (
    <section className="cal-simple-measure" aria-label="Measure the printed size">
      {isRuler ? (
        <p>
          {'Put a real ruler beside the printed one. Match the zeros and read to '}
          <strong>{lengthText(rulerLengthMm)}</strong>
          {'. Check both directions.'}
        </p>
      ) : (
        <p>
          {'Use a size you know from your original template: a cut-circle diameter or the distance between two cut marks. '}
          {'Measure the '}
          <strong>same points on the uncut print</strong>.
        </p>
      )}
      {field(0, 'cal-target-width', 'Size it should be')}
      {field(1, 'cal-measured-width', 'Size on paper')}
      <p className="field-note">Fractions work too: type 2 1/16.</p>
      <details>
        <summary>Check the height too</summary>
        {field(2, 'cal-target-height', 'Height it should be')}
        {field(3, 'cal-measured-height', 'Height on paper')}
      </details>
      {targetWidth !== '' || measuredWidth !== '' ? <MeasurementResult measurement={measurement} /> : null}
      {isRuler ? null : (
        <details>
          <summary>Which part should I measure?</summary>
          <p>
            Use the cut size from the template or equipment instructions. For a wrapped magnet or button, this can be larger
            than the finished front. Do not measure a face in the photo, the paper edge or an unknown outer border.
          </p>
          <p>No known size? Go Back and choose the printed ruler first.</p>
        </details>
      )}
    </section>
  );
}

const CUT_LINE_NAMES = {
  small: 'Printed edge falls inside the cut line',
  large: 'Printed detail extends outside the cut line',
  shift: 'Printed design is off center',
  perfect: 'Printed edge and cut line are aligned',
};

const PRINT_SIDES = { small: 48, large: 86 };

export function CutLineIllustration({ result }) {
  const side = PRINT_SIDES[result] ?? 64;
  const shift = result === 'shift' ? 12 : 0;
  const corner = (104 - side) / 2;
  return (
    <svg viewBox="0 0 112 104" role="img" aria-label={CUT_LINE_NAMES[result]}>
      <rect x="8" y="3" width="96" height="96" rx="8" fill="#f5f3f9" />
      <rect x={(112 - side) / 2 + shift} y={corner} width={side} height={side} rx="10" fill="#c5b4e8" />
      <circle cx={56 + shift} cy="45" r="10" fill="#8d70ba" />
      <path d={`M${38 + shift} 70 Q${56 + shift} 50 ${74 + shift} 70 Z`} fill="#8d70ba" />
      <rect x="24" y="20" width="64" height="64" rx="10" fill="none" stroke="#4e358a" strokeWidth="2" strokeDasharray="4 3" />
    </svg>
  );
}
