import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LengthInput, typedMillimetres, UnitsProvider, UNITS_KEY } from './units.jsx';

afterEach(() => {
  cleanup();
  window.localStorage.clear();
});

describe('typed lengths', () => {
  it.each([
    ['0.3', 'in', '7.62'],
    ['-0.05', 'in', '-1.27'],
    ['0.1', 'in', '2.54'],
    ['0.254', 'cm', '2.54'],
    ['-0.127', 'cm', '-1.27'],
    ['1.9685', 'in', '49.9999'],
    ['', 'in', ''],
    ['', 'cm', ''],
  ])('%s %s is %s mm', (typed, unit, mm) => expect(typedMillimetres(typed, unit)).toBe(mm));
});

describe('the length input', () => {
  // The caller keeps the millimetres, as the editor does.
  function Held({ initial, onChange }) {
    const [mm, setMm] = useState(initial);
    return (
      <LengthInput
        aria-label="Offset"
        value={mm}
        onChange={(next) => {
          setMm(next);
          onChange(next);
        }}
      />
    );
  }

  function renderInput(unit, value) {
    window.localStorage.setItem(UNITS_KEY, unit);
    const onChange = vi.fn();
    render(
      <UnitsProvider>
        <Held initial={value} onChange={onChange} />
      </UnitsProvider>,
    );
    return onChange;
  }

  it.each([
    ['in', '7.62', '0.3'],
    ['in', '2.54', '0.1'],
    ['in', '-1.27', '-0.05'],
    ['cm', '2.54', '0.254'],
    ['cm', '-1.27', '-0.127'],
  ])('retyping the %s shown for %s mm hands back the same millimetres', (unit, mm, shown) => {
    const onChange = renderInput(unit, mm);
    const input = screen.getByLabelText('Offset');
    expect(input.value).toBe(shown);
    fireEvent.change(input, { target: { value: '' } });
    fireEvent.change(input, { target: { value: shown } });
    expect(onChange).toHaveBeenLastCalledWith(mm);
  });

  it('a cleared field stays empty', () => {
    const onChange = renderInput('in', '7.62');
    fireEvent.change(screen.getByLabelText('Offset'), { target: { value: '' } });
    expect(onChange).toHaveBeenLastCalledWith('');
  });
});
