// The widgets several screens share: choice card, segmented control, the modal dialog frame with
// the Help and Settings dialogs.
import { useEffect, useRef } from 'react';
import { APP_VERSION } from './platform.js';
import { MeasurementUnits } from './units.jsx';
import { UpdatesPanel } from './UpdatesPanel.jsx';

export function ChoiceCard({ title, description, meta, icon, selected, disabled, label, onClick }) {
  return (
    <button
      type="button"
      className="cv-choice"
      aria-pressed={selected ? 'true' : 'false'}
      aria-label={label || title}
      disabled={disabled}
      onClick={onClick}
    >
      {icon ? (
        <span className="cv-choice-icon" aria-hidden="true">
          {icon}
        </span>
      ) : null}
      <span className="cv-choice-copy">
        <strong>{title}</strong>
        {description ? <span>{description}</span> : null}
        {meta ? <small>{meta}</small> : null}
      </span>
      <span className="cv-choice-check" aria-hidden="true">
        {selected ? '✓' : ''}
      </span>
    </button>
  );
}

export function SegmentedControl({ label, value, options, disabled, onChange }) {
  return (
    <div className="cv-segmented" role="group" aria-label={label}>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          aria-pressed={option.value === value ? 'true' : 'false'}
          disabled={disabled}
          onClick={() => onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}

// Opens as a modal <dialog> and gives the focus back to where it was when it goes away.
export function useModalDialog(onCancel) {
  const ref = useRef(null);
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  useEffect(() => {
    const dialog = ref.current;
    const before = document.activeElement;
    if (dialog && !dialog.open) dialog.showModal?.();
    const onCancelEvent = (event) => {
      event.preventDefault();
      cancel.current?.();
    };
    dialog?.addEventListener('cancel', onCancelEvent);
    return () => {
      dialog?.removeEventListener('cancel', onCancelEvent);
      if (dialog?.open) dialog.close?.();
      if (before && before.isConnected && typeof before.focus === 'function') before.focus({ preventScroll: true });
    };
  }, []);
  return ref;
}

function CloseCross() {
  return (
    <svg width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" aria-hidden="true">
      <path d="M6 6l12 12M18 6 6 18" />
    </svg>
  );
}

export function ModalDialog({ title, onClose, compact, children }) {
  const ref = useModalDialog(onClose);
  const onClick = (event) => {
    if (event.target !== ref.current) return;
    const box = ref.current.getBoundingClientRect();
    const inside =
      event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom;
    if (!inside) onClose();
  };
  return (
    <dialog ref={ref} className={compact ? 'about-dialog help-dialog' : 'about-dialog'} aria-label={title} onClick={onClick}>
      <header className="settings-dialog-header">
        <h1>{title}</h1>
        <button type="button" className="dialog-close" aria-label={`Close ${title.toLowerCase()}`} onClick={onClose}>
          <CloseCross />
        </button>
      </header>
      <div className="settings-dialog-content">{children}</div>
    </dialog>
  );
}

// Asks before a navigation drops the preset editor's unsaved draft; the focus stays inside.
export function DiscardDialog({ onKeep, onDiscard }) {
  const keep = useRef(null);
  const discard = useRef(null);
  useEffect(() => keep.current?.focus(), []);
  const onKeyDown = (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      onKeep();
    } else if (event.key === 'Tab') {
      event.preventDefault();
      (document.activeElement === keep.current ? discard : keep).current?.focus();
    }
  };
  return (
    <div className="modal-backdrop">
      <section className="discard-dialog" role="dialog" aria-modal="true" aria-labelledby="discard-title" onKeyDown={onKeyDown}>
        <h2 id="discard-title">Leave without saving?</h2>
        <p>Your preset has unsaved changes.</p>
        <button ref={keep} type="button" className="button" onClick={onKeep}>
          Keep editing
        </button>
        <button ref={discard} type="button" className="button primary" onClick={onDiscard}>
          Discard changes
        </button>
      </section>
    </div>
  );
}

const HELP_SECTIONS = [
  ['Manual', 'Choose a PDF, PNG or JPG, select a printer preset, check the preview and print.'],
  [
    'Automatic printing',
    'Watch folder prints downloaded PDF and PNG sheets from a local or Dropbox folder. Events monitors a selected CORVANTA event. Choose printer presets, then start monitoring & printing.',
  ],
  [
    'Before printing',
    'Check paper, quality, scale and color in Printer presets. Print a size test and color sample on the paper you will use.',
  ],
];

export function AppDialog({ mode = 'settings', onClose }) {
  if (mode === 'help') {
    return (
      <ModalDialog title="Help" compact onClose={onClose}>
        {HELP_SECTIONS.map(([heading, text]) => (
          <section key={heading}>
            <h2>{heading}</h2>
            <p>{text}</p>
          </section>
        ))}
      </ModalDialog>
    );
  }
  return (
    <ModalDialog title="Settings" onClose={onClose}>
      <p className="settings-version">
        {'CORVANTA '}
        {'Print'}
        {' · Version '}
        {APP_VERSION}
        {' · Windows 11 · x64'}
      </p>
      <MeasurementUnits />
      <UpdatesPanel />
    </ModalDialog>
  );
}

// A failure text as an alert line; nothing when the text is empty.
export function ErrorLine({ text }) {
  if (!text) return null;
  return (
    <p className="notice error" role="alert">
      {text}
    </p>
  );
}
