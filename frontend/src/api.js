// One function per back-end command the page uses, with the command's argument names in one place.
// Each answers the command's JSON value or rejects with the back end's error text (see ipc.js);
// component tests replace the bridge underneath with fakeBackend.
import { invoke } from './ipc.js';

// Printers, presets and the application state.
export const getPrinters = () => invoke('get_printers', {});
export const getAppState = () => invoke('get_app_state', {});
export const selectPreset = (presetId) => invoke('select_preset', { presetId });
export const savePreset = (preset) => invoke('save_preset', { preset });
export const deletePreset = (presetId) => invoke('delete_preset', { presetId });
export const openPrintSettings = (presetId) => invoke('open_print_settings', { presetId });
export const getColorProfiles = () => invoke('get_color_profiles', {});
export const importColorProfile = () => invoke('import_color_profile', {});

// The file and folder dialogs.
export const pickFile = () => invoke('pick_file', {});
export const pickFolder = () => invoke('pick_folder', {});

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

// The hot folder.
export const getAutomationState = () => invoke('get_automation_state', {});
export const saveAutomationConfig = (config) => invoke('save_automation_config', { config });
export const startAutomation = (config) => invoke('start_automation', { config });
export const stopAutomation = () => invoke('stop_automation', {});

// The account.
export const authSession = ({ recheck } = {}) => invoke('auth_session', recheck ? { recheck } : {});
export const authSignIn = () => invoke('auth_sign_in', {});
export const authSignOut = () => invoke('auth_sign_out', {});
export const authCancel = () => invoke('auth_cancel', {});
export const authReopenBrowser = () => invoke('auth_reopen_browser', {});
export const authPendingUrl = () => invoke('auth_pending_url', {});

// Live events. `source` names the account or the simulation the call is about.
export const liveEventsState = (source, simulate) => invoke('live_events_state', { source, simulate });
export const liveEventsList = (source) => invoke('live_events_list', { source });
export const liveEventsCatalog = (eventId, source) => invoke('live_events_catalog', { eventId, source });
export const liveEventsHistory = (source) => invoke('live_events_history', { source });
export const liveEventsPreview = (source, eventId, presetId) => invoke('live_events_preview', { source, eventId, presetId });
// `watch`: the start's arguments as the Events tab gathers them.
export const liveEventsStart = (watch) => invoke('live_events_start', watch);
export const liveEventsStop = () => invoke('live_events_stop', {});
export const liveEventsCatalogThumbnail = (eventId, sheetId, source) =>
  invoke('live_events_catalog_thumbnail', { eventId, sheetId, source });
export const liveEventsThumbnail = (itemKey, source, simulate) => invoke('live_events_thumbnail', { itemKey, source, simulate });
// `request`: eventId, sheetId, presetId, copies and source.
export const liveEventsPrepareSheet = (request) => invoke('live_events_prepare_sheet', request);
export const liveEventsPrintSheet = (preparationId, allowMarginClipping) =>
  invoke('live_events_print_sheet', { preparationId, allowMarginClipping });

// The Assistant.
export const assistantStatus = () => invoke('assistant_status', {});
// `settings`: port, allowLan, presetIds and acceptMarginClipping.
export const assistantStart = (settings) => invoke('assistant_start', settings);
export const assistantStop = () => invoke('assistant_stop', {});
export const assistantJobs = () => invoke('assistant_jobs', {});

// Updates.
export const updateStatus = () => invoke('update_status', {});
export const updatePreferences = (automatic) => invoke('update_preferences', { automatic });
export const updateCheck = () => invoke('update_check', {});
export const updateInstall = () => invoke('update_install', {});
