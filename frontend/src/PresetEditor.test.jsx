import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { PresetEditor, ProfilePicker, presetInUse } from './PresetEditor.jsx';
import { UnitsProvider } from './units.jsx';

afterEach(cleanup);

const idle = {
  hotFolderActive: false,
  hotFolderPresets: [],
  eventsState: { running: false },
  assistantState: { running: false, allowedPresetIds: [] },
};

describe('presetInUse', () => {
  it.each([
    ['nothing runs', {}, false],
    ['the hot folder prints it', { hotFolderActive: true, hotFolderPresets: ['p1'] }, true],
    ['the hot folder prints another', { hotFolderActive: true, hotFolderPresets: ['p2'] }, false],
    ['events print it as primary', { eventsState: { running: true, presetId: 'p1' } }, true],
    ['events rotate through it', { eventsState: { running: true, presetId: 'p2', presetIds: ['p2', 'p1'] } }, true],
    ['stopped events named it', { eventsState: { running: false, presetId: 'p1' } }, false],
    ['the assistant allows it', { assistantState: { running: true, allowedPresetIds: ['p1'] } }, true],
  ])('%s', (_, state, expected) => {
    expect(presetInUse({ ...idle, ...state }, 'p1')).toBe(expected);
  });

  it('never holds a new preset', () => {
    expect(presetInUse({ ...idle, hotFolderActive: true, hotFolderPresets: [undefined] }, null)).toBe(false);
  });
});

describe('ProfilePicker', () => {
  const color = { profileId: null };
  it.each([
    ['not loaded yet', { profiles: [], profilesLoaded: false, profilesError: '' }, 'Looking for profiles…', true],
    ['loaded and empty', { profiles: [], profilesLoaded: true, profilesError: '' }, 'No ICC profiles found', false],
    ['failed to load', { profiles: [], profilesLoaded: false, profilesError: 'boom' }, 'Choose an ICC profile', true],
  ])('%s', (_, shell, first, disabled) => {
    render(<ProfilePicker shell={shell} color={color} disabled={false} onChoose={() => {}} onImport={() => {}} />);
    const select = screen.getByRole('combobox', { name: 'ICC profile' });
    expect(select.options[0].textContent).toBe(first);
    expect(select.disabled).toBe(disabled);
  });
});

describe('PresetEditor in use', () => {
  it('shows the note and disables every input', () => {
    const preset = { id: 'p1', name: 'Photo', printerId: 'q', scalePercent: 100, settingsReady: true, summary: null };
    const draft = { name: 'Photo', printerId: 'q', scalePercent: '100', offsetXMm: '0', offsetYMm: '0', pngDpi: '',
      colorManagement: { mode: 'printer', profileId: null, renderingIntent: 'perceptual', blackPointCompensation: false, driverColorManagementDisabled: false } };
    const shell = {
      ...idle,
      hotFolderActive: true,
      hotFolderPresets: ['p1'],
      presets: [preset],
      printers: [{ id: 'q', name: 'Photo queue', state: 'idle', reasons: [] }],
      printersError: '',
      profiles: [],
      profilesLoaded: true,
      profilesError: '',
      locked: false,
      busyLabel: '',
      editorDirty: false,
      editor: { id: 'p1', draft, base: draft },
      deleteConfirmation: false,
    };
    const { container } = render(
      <UnitsProvider>
        <PresetEditor shell={shell} />
      </UnitsProvider>,
    );
    expect(screen.getByText('This preset is in use. Stop Automation or Assistant before changing it.')).toBeTruthy();
    const enabled = [...container.querySelectorAll('.preset-editor input, .preset-editor select')].filter((el) => !el.disabled);
    expect(enabled).toEqual([]);
    expect(screen.getByRole('button', { name: 'Save preset' }).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Delete preset' }).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Calibrate my printer' }).disabled).toBe(true);
  });
});
