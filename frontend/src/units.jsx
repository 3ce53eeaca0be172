// The units setting: lengths are held in millimetres everywhere; the unit only changes how they are
// shown and typed.
import { createContext, useCallback, useContext, useMemo, useState } from 'react';

export const UNITS_KEY = 'corvanta-units';
const MM_PER_UNIT = { in: 25.4, cm: 10 };

export function readUnit(storage) {
  try {
    return storage?.getItem(UNITS_KEY) === 'cm' ? 'cm' : 'in';
  } catch {
    return 'in';
  }
}

// Rounded to `places` decimals, trailing zeros dropped.
export function rounded(value, places) {
  return String(Number(value.toFixed(places)));
}

export function toUnit(mm, unit) {
  return mm / MM_PER_UNIT[unit];
}

export function fromUnit(value, unit) {
  return value * MM_PER_UNIT[unit];
}

// What a typed length is in millimetres, as text. The product carries float noise (0.3 in is
// 7.619999999999999 mm); six decimals lie far below the input's step, so a retyped value comes back unchanged.
export function typedMillimetres(typed, unit) {
  return typed === '' ? '' : rounded(fromUnit(Number(typed), unit), 6);
}

export function lengthText(mm, unit) {
  return `${rounded(toUnit(mm, unit), 3)} ${unit}`;
}

export function sizeText(widthMm, heightMm, unit) {
  return `${rounded(toUnit(widthMm, unit), 3)} × ${rounded(toUnit(heightMm, unit), 3)} ${unit}`;
}

const UnitsContext = createContext(null);

function browserStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function UnitsProvider({ children }) {
  const [unit, setUnitState] = useState(() => readUnit(browserStorage()));
  const setUnit = useCallback((next) => {
    const value = next === 'cm' ? 'cm' : 'in';
    setUnitState(value);
    try {
      browserStorage()?.setItem(UNITS_KEY, value);
    } catch {
      // The unit still applies for this session.
    }
  }, []);
  const value = useMemo(
    () => ({
      unit,
      setUnit,
      lengthText: (mm) => lengthText(mm, unit),
      sizeText: (w, h) => sizeText(w, h, unit),
    }),
    [unit, setUnit],
  );
  return <UnitsContext.Provider value={value}>{children}</UnitsContext.Provider>;
}

export function useUnits() {
  return useContext(UnitsContext);
}

// A number input whose value the caller keeps in millimetres, as text.
export function LengthInput({ value, min, max, step, onChange, physical = true, ...rest }) {
  const { unit } = useUnits();
  if (!physical) {
    return <input type="number" value={value} min={min} max={max} step={step} onChange={onChange} {...rest} />;
  }
  const shown = value === '' || value === null || value === undefined ? '' : rounded(toUnit(Number(value), unit), 5);
  return (
    <input
      type="number"
      value={shown}
      min={min === undefined ? undefined : toUnit(min, unit)}
      max={max === undefined ? undefined : toUnit(max, unit)}
      step={unit === 'in' ? 0.01 : 0.1}
      onChange={(event) => {
        onChange(typedMillimetres(event.target.value, unit));
      }}
      {...rest}
    />
  );
}

export function MeasurementUnits() {
  const { unit, setUnit } = useUnits();
  return (
    <section>
      <h2>Settings</h2>
      <div className="field">
        <label htmlFor="measurement-units">Measurement units</label>
        <select id="measurement-units" value={unit} onChange={(event) => setUnit(event.target.value)}>
          <option value="in">Inches (in)</option>
          <option value="cm">Centimeters (cm)</option>
        </select>
        <p className="field-note">
          Applies to paper sizes, templates and printer offsets. Changing units keeps the same physical dimensions.
        </p>
      </div>
    </section>
  );
}
