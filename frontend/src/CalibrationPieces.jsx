// Pieces of the calibration wizard that stand apart from its flow: the cut-line picture on the
// fit-result buttons and the dialog that picks the current queue of a preset's removed printer.
import { useState } from 'react';
import { ChoiceCard, useModalDialog } from './widgets.jsx';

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

export function printerMatches(printer, search) {
  return printer.name.toLowerCase().includes(search.trim().toLowerCase());
}

export function PrinterQueueDialog({ preset, printers, onRefresh, onChoose, onClose }) {
  const [search, setSearch] = useState('');
  const [chosenId, setChosenId] = useState('');
  const ref = useModalDialog(onClose);
  const shown = printers.filter((printer) => printerMatches(printer, search));
  const chosenInstalled = printers.some((printer) => printer.id === chosenId);
  return (
    <dialog ref={ref} className="file-size-dialog printer-queue-dialog" aria-labelledby="printer-queue-title">
      <header>
        <div>
          <h2 id="printer-queue-title">Choose the current printer</h2>
          <p className="muted">{preset.name}</p>
        </div>
        <button type="button" className="dialog-close" aria-label="Close printer selection" onClick={onClose}>
          ×
        </button>
      </header>
      <div className="file-size-body">
        <p>
          {'The saved queue “'}
          {preset.printerName}
          {'” is no longer available. If you renamed or reinstalled the printer, choose its current queue below.'}
        </p>
        <p>Your saved preset stays unchanged. You will choose fresh paper and quality settings for this test.</p>
        <div className="field">
          <label htmlFor="printer-queue-search">Search installed printers</label>
          <input id="printer-queue-search" type="search" value={search} onChange={(event) => setSearch(event.target.value)} />
        </div>
        {onRefresh ? (
          <button type="button" className="cal-link" onClick={onRefresh}>
            Refresh printers
          </button>
        ) : null}
        <div className="file-size-choices" role="group" aria-label="Installed printers">
          {shown.map((printer) => (
            <ChoiceCard
              key={printer.id}
              title={printer.name}
              selected={printer.id === chosenId}
              onClick={() => setChosenId(printer.id)}
            />
          ))}
          {shown.length === 0 ? <p className="muted">No matching printers. Install your printer, then refresh.</p> : null}
        </div>
      </div>
      <footer>
        <button type="button" className="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="button primary" disabled={!chosenInstalled} onClick={() => onChoose(chosenId)}>
          Use this printer
        </button>
      </footer>
    </dialog>
  );
}
