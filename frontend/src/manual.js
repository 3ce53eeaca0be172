// The Manual tab's derived rules.
import { OS_NAME } from './platform.js';
import { copiesValid } from './rules.js';

// The first rule that applies, or '' (only asked while an artwork path is set).
export function printHelpText(f) {
  if (!f.preset) return 'Create a printer preset to print this artwork.';
  if (f.editorDirty) return 'Save or discard your preset changes first.';
  if (f.printerChanged) return 'Your printer details changed. Edit and save the preset again.';
  if (f.printersError || !f.printer) return 'Refresh the printer list or choose an available printer.';
  if (!f.preset.settingsReady) return 'Set your paper, color and quality in Printer settings.';
  if (f.colorText) return f.colorText;
  if (f.inspecting) return 'Checking the artwork…';
  if (f.inspectError) return f.inspectError;
  if (f.document && f.document.fits === false) {
    return 'The file is larger than the paper. Choose File size & fitting to place the whole sheet.';
  }
  if (!copiesValid(f.copiesText)) return 'Choose between 1 and 99 copies.';
  if (f.printer.state === 'stopped') return `The printer queue is stopped. Resume it in ${OS_NAME} and refresh.`;
  if (f.needsAcceptance) return 'Review and accept the clipped margins before printing.';
  return '';
}

export function inspectionKey(f) {
  if (!f.preset || !f.artworkPath || f.printerChanged || f.editorDirty) return null;
  const p = f.preset;
  return JSON.stringify([
    f.artworkPath,
    p.id,
    p.printerId,
    p.scalePercent,
    p.calibrationCrop,
    p.offsetXMm,
    p.offsetYMm,
    p.pngDpi,
    p.settingsReady,
    p.summary,
    p.colorManagement,
    f.colorText,
    f.recheck,
  ]);
}

export function fitHeading(f) {
  if (f.canPrint) return 'Ready to print';
  if (f.needsAcceptance) return 'Review printer margins';
  if (f.document?.fits === true) return 'Artwork fits';
  if (f.document?.fits === false) return 'Check the artwork size';
  return 'Your artwork';
}
