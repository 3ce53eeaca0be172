// One function per back-end command the page uses, with the command's argument names in one place.
// Each answers the command's JSON value or rejects with the back end's error text (see ipc.js);
// component tests replace the bridge underneath with fakeBackend.
import { invoke } from './ipc.js';

// Printers, presets and the application state.
export const getAppState = () => invoke('get_app_state', {});
export const selectPreset = (presetId) => invoke('select_preset', { presetId });
export const savePreset = (preset) => invoke('save_preset', { preset });
export const deletePreset = (presetId) => invoke('delete_preset', { presetId });
export const openPrintSettings = (presetId) => invoke('open_print_settings', { presetId });
export const importColorProfile = () => invoke('import_color_profile', {});

// The file dialog.
export const pickFile = () => invoke('pick_file', {});

// Manual printing and its previews. `print` holds filePath, presetId, acceptMarginClipping and
// copies, and for a calibration test sheet its trial as `calibration`.
export const printFile = (print) => invoke('print_file', print);
export const inspectDocument = (filePath, presetId) => invoke('inspect_document', { filePath, presetId });
export const renderArtworkPreview = (filePath, presetId) => invoke('render_artwork_preview', { filePath, presetId });
export const previewFile = (filePath, presetId) => invoke('preview_file', { filePath, presetId });
export const getTestArtwork = (kind, unit) => invoke('get_test_artwork', { kind, unit });
export const artworkSourceInfo = (filePath) => invoke('artwork_source_info', { filePath });
export const artworkSourcePrepare = (request) => invoke('artwork_source_prepare', request);

// Calibration drafts.
export const calibrationBegin = (presetId, printerId) => invoke('calibration_begin', { presetId, printerId });
export const calibrationDiscard = (presetId) => invoke('calibration_discard', { presetId });
export const calibrationSettings = (presetId) => invoke('calibration_settings', { presetId });
export const calibrationConfirmDriverColor = (presetId, disabled) =>
  invoke('calibration_confirm_driver_color', { presetId, disabled });
export const calibrationRuler = (presetId, unit) => invoke('calibration_ruler', { presetId, unit });
// `request`: presetId, filePath, adjustment and expectedPreset.
export const calibrationPrepare = (request) => invoke('calibration_prepare', request);
// `request`: jobId, name, acceptFutureClipping and updatePresetId.
export const calibrationSave = (request) => invoke('calibration_save', request);
