// The Events workspace's loads and timers: the watcher's state, the ready-sheet catalog, the print
// history and the size check. Each numbers its loads and drops answers that are no longer wanted.
import { useCallback, useEffect, useRef, useState } from 'react';
import * as api from './api.js';
import { catalogIntervalMs, eventName, eventsErrorText, HISTORY_POLL_MS, sizeCheckKey, STATE_POLL_MS } from './events.js';
import { pngObjectUrl } from './pngImage.js';

function useLatest(value) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

function releaseAll(urls) {
  for (const url of urls) URL.revokeObjectURL(url);
}

// Every second, a tick skipped while the last call runs; the timer starts over when the download
// only switch changes. `afterNextPoll` resolves once a poll asked after the call has answered.
export function useWatcherPoll({ source, simulate, onView, onError }) {
  const handlers = useLatest({ onView, onError });
  const waiters = useRef([]);
  useEffect(() => {
    let live = true;
    let asking = false;
    const poll = async () => {
      if (asking) return;
      asking = true;
      const waiting = waiters.current;
      waiters.current = [];
      try {
        const view = await api.liveEventsState(source, simulate);
        if (live) handlers.current.onView(view ?? {});
      } catch (failure) {
        if (live) handlers.current.onError(eventsErrorText(failure));
      } finally {
        asking = false;
        for (const done of waiting) done();
      }
    };
    poll();
    const timer = setInterval(poll, STATE_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [source, simulate, handlers]);
  return useCallback(() => new Promise((done) => waiters.current.push(done)), []);
}

// Loaded when the workspace mounts and on "Refresh events"; only the latest load's answer counts.
export function useEventList({ source, onLoaded, onFailure }) {
  const [events, setEvents] = useState([]);
  const [loading, setLoading] = useState(true);
  const reports = useLatest({ onLoaded, onFailure });
  const counter = useRef(0);
  const load = useCallback(async () => {
    const mine = ++counter.current;
    setLoading(true);
    try {
      const answer = await api.liveEventsList(source);
      if (mine !== counter.current) return;
      const list = Array.isArray(answer) ? answer : [];
      setEvents(list);
      reports.current.onLoaded(list);
    } catch (failure) {
      if (mine === counter.current) reports.current.onFailure(eventsErrorText(failure));
    } finally {
      if (mine === counter.current) setLoading(false);
    }
  }, [source, reports]);
  useEffect(() => {
    load();
    return () => {
      counter.current += 1;
    };
  }, [load]);
  return { events, loading, load };
}

// Each selected event's ready sheets, one call after the other, while `active`.
export function useCatalog({ source, selected, events, active }) {
  const [catalog, setCatalog] = useState([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState('');
  const generation = useRef(0);
  const underWay = useRef(null);
  const inputs = useLatest({ source, selected, events });
  const key = JSON.stringify([source, selected]);

  useEffect(() => {
    generation.current += 1;
    setCatalog([]);
    setError('');
    setLoading(false);
  }, [key]);

  const load = useCallback(async () => {
    const { source: from, selected: ids, events: list } = inputs.current;
    const loadKey = JSON.stringify([from, ids]);
    if (!ids.length) return;
    if (underWay.current?.key === loadKey && underWay.current.generation === generation.current) return;
    const mine = ++generation.current;
    underWay.current = { key: loadKey, generation: mine };
    setLoading(true);
    const entries = [];
    const failures = [];
    for (const eventId of ids) {
      if (generation.current !== mine) break;
      try {
        const answer = await api.liveEventsCatalog(eventId, from);
        for (const entry of Array.isArray(answer) ? answer : []) entries.push({ ...entry, eventId });
      } catch (failure) {
        failures.push(`${eventName(list, eventId)}: ${eventsErrorText(failure)}`);
      }
    }
    if (generation.current === mine) {
      setCatalog(entries);
      setError(failures.join(' · '));
      setLoading(false);
    }
    if (underWay.current?.generation === mine) underWay.current = null;
  }, [inputs]);

  const running = active && selected.length > 0;
  useEffect(() => {
    if (!running) return undefined;
    load();
    const timer = setInterval(load, catalogIntervalMs(selected.length));
    return () => {
      clearInterval(timer);
      generation.current += 1;
      setLoading(false);
    };
    // The key stands for the source and the selection.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [running, key, active, load]);

  return { catalog, loading, error, load };
}

export function useHistory({ source, active }) {
  const [history, setHistory] = useState([]);
  const [error, setError] = useState('');
  useEffect(() => {
    if (!active) return undefined;
    let live = true;
    let asking = false;
    const poll = async () => {
      if (asking) return;
      asking = true;
      try {
        const answer = await api.liveEventsHistory(source);
        if (!live) return;
        setHistory(Array.isArray(answer) ? answer : []);
        setError('');
      } catch (failure) {
        if (live) setError(eventsErrorText(failure));
      } finally {
        asking = false;
      }
    };
    poll();
    const timer = setInterval(poll, HISTORY_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [source, active]);
  return { history, error };
}

// Previews of every selected event on every rotation preset. The images belong to the check:
// released when it is replaced, dropped or abandoned, and when the workspace goes.
export function useSizeCheck({ source, selected, rotationPresets, events, onFailure, onSuccess }) {
  const [check, setCheck] = useState(null);
  const [running, setRunning] = useState(false);
  const [approved, setApproved] = useState(false);
  const counter = useRef(0);
  const images = useRef([]);
  const reports = useLatest({ onFailure, onSuccess });

  const drop = useCallback(() => {
    counter.current += 1;
    releaseAll(images.current);
    images.current = [];
    setCheck(null);
    setApproved(false);
    setRunning(false);
  }, []);

  const dropKey = sizeCheckKey(source, selected, rotationPresets);
  const shownKey = useRef(dropKey);
  useEffect(() => {
    if (shownKey.current === dropKey) return;
    shownKey.current = dropKey;
    drop();
  }, [dropKey, drop]);
  useEffect(() => drop, [drop]);

  const run = async () => {
    drop();
    const mine = counter.current;
    setRunning(true);
    const made = [];
    const previews = [];
    try {
      for (const eventId of selected) {
        for (const preset of rotationPresets) {
          const answer = await api.liveEventsPreview(source, eventId, preset.id);
          if (counter.current !== mine) {
            releaseAll(made);
            return;
          }
          const image = pngObjectUrl(answer?.png);
          made.push(image);
          previews.push({
            ...answer,
            image,
            eventId,
            eventName: eventName(events, eventId),
            presetName: preset.name,
            printerName: preset.printerName,
          });
        }
      }
      images.current = made;
      setCheck({ previews });
      reports.current.onSuccess();
    } catch (failure) {
      releaseAll(made);
      if (counter.current === mine) reports.current.onFailure(eventsErrorText(failure));
    } finally {
      if (counter.current === mine) setRunning(false);
    }
  };

  return { check, running, approved, setApproved, run, drop };
}
