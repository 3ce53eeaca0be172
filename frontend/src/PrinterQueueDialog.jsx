// "Choose the current printer": the current queue of a preset whose saved queue is no longer
// installed, for the calibration wizard.
import { useState } from 'react';
import { ChoiceCard, useModalDialog } from './widgets.jsx';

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
