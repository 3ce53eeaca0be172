// One event sheet as a card whose thumbnail loads only once the card comes near the visible area.
import { useEffect, useRef, useState } from 'react';
import * as api from './api.js';
import { attemptStatusLabel, previewDetail } from './events.js';
import { pngObjectUrl } from './pngImage.js';

// Visible from the first time the element comes within 100 px of the visible area; a hidden
// panel's elements never intersect, so its tiles load nothing. The margin is measured against the
// view that scrolls the tiles: the window's margin would be clipped away by it.
function scrollingAncestor(element) {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const { overflowY } = getComputedStyle(parent);
    if (overflowY === 'auto' || overflowY === 'scroll') return parent;
  }
  return null;
}

function useNearViewport() {
  const ref = useRef(null);
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    const element = ref.current;
    if (!element || visible) return undefined;
    if (typeof IntersectionObserver === 'undefined') {
      setVisible(true);
      return undefined;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        observer.disconnect();
        setVisible(true);
      },
      { root: scrollingAncestor(element), rootMargin: '100px' },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [visible]);
  return [ref, visible];
}

function askThumbnail(item, catalog, source, simulate) {
  if (catalog) return api.liveEventsCatalogThumbnail(item.eventId, item.sheet?.id, source);
  return api.liveEventsThumbnail(item.sourceKey || item.key, source, simulate);
}

// { state: 'loading' | 'loaded' | 'unavailable', url, pageCount }
function useThumbnail(visible, item, catalog, source, simulate) {
  const [thumbnail, setThumbnail] = useState({ state: 'loading' });
  useEffect(() => {
    if (!visible) return undefined;
    let current = true;
    let made = null;
    setThumbnail({ state: 'loading' });
    askThumbnail(item, catalog, source, simulate).then(
      (answer) => {
        if (!current) return;
        made = pngObjectUrl(answer?.png);
        setThumbnail({ state: 'loaded', url: made, pageCount: answer?.document?.pageCount });
      },
      () => current && setThumbnail({ state: 'unavailable' }),
    );
    return () => {
      current = false;
      if (made) URL.revokeObjectURL(made);
    };
    // The thumbnail follows the item's key and status, not every field of its record.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [visible, item.key, item.status, catalog, source, simulate]);
  return thumbnail;
}

export function SheetTile({ item, catalog, source, simulate, onPreview }) {
  const [ref, visible] = useNearViewport();
  const thumbnail = useThumbnail(visible, item, catalog, source, simulate);
  const fileName = item.sheet?.fileName ?? '';
  const destination = item.printerName || item.presetName;
  const openPreview = () =>
    onPreview({
      title: fileName,
      detail: previewDetail(item, catalog),
      image: thumbnail.state === 'loaded' ? thumbnail.url : null,
      message: item.message,
      pageCount: thumbnail.state === 'loaded' ? thumbnail.pageCount : undefined,
      sheet: item.sheet,
      eventId: item.eventId,
    });
  return (
    <article className="cv-sheet-tile" ref={ref}>
      <button
        type="button"
        className="cv-sheet-tile-open"
        title={`Preview ${fileName}`}
        aria-label={`Preview ${fileName}`}
        disabled={thumbnail.state === 'loading'}
        onClick={openPreview}
      >
        <span className={`status-tag ${item.status}`}>{catalog ? 'Event sheet' : attemptStatusLabel(item.status)}</span>
        <span className="cv-tile-paper">
          {thumbnail.state === 'loaded' ? (
            <img src={thumbnail.url} alt={`Sheet preview: ${fileName}`} />
          ) : thumbnail.state === 'unavailable' ? (
            'Preview unavailable'
          ) : (
            'Loading preview…'
          )}
        </span>
        {item.eventName ? <span className="cv-sheet-event">{item.eventName}</span> : null}
        <strong>{fileName}</strong>
        {!catalog && destination ? <span className="cv-sheet-destination">{destination}</span> : null}
      </button>
    </article>
  );
}
