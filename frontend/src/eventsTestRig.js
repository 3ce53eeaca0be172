// For component tests of the Events workspace: object URLs that are counted, and an intersection
// observer that sees an element as near the viewport unless it lies inside a hidden panel.
import { act } from '@testing-library/react';
import { vi } from 'vitest';

export const advance = (ms) => act(() => vi.advanceTimersByTimeAsync(ms));

// React applies what an answer changed only when its act ends: long spans go in short steps, so
// the effects that follow an answer (a new selection starting the catalog timer) run on time.
export async function advanceInSteps(ms, step = 100) {
  for (let done = 0; done < ms; done += step) await advance(Math.min(step, ms - done));
}
export const count = (calls, cmd) => calls.filter((call) => call.cmd === cmd).length;

export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return { promise, resolve, reject };
}

export function countObjectUrls() {
  const urls = { made: [], released: [] };
  let next = 0;
  URL.createObjectURL = () => {
    next += 1;
    const url = `blob:sheet-${next}`;
    urls.made.push(url);
    return url;
  };
  URL.revokeObjectURL = (url) => urls.released.push(url);
  urls.live = () => urls.made.filter((url) => !urls.released.includes(url));
  return urls;
}

export function observeNearViewport() {
  const observed = [];
  window.IntersectionObserver = class {
    constructor(callback, options) {
      this.callback = callback;
      this.options = options;
      this.connected = true;
      observed.push(this);
    }
    observe(element) {
      this.element = element;
      this.check();
    }
    check() {
      if (!this.connected || !this.element || this.element.closest('[hidden]')) return;
      this.callback([{ isIntersecting: true, target: this.element }]);
    }
    disconnect() {
      this.connected = false;
    }
  };
  return observed;
}

// jsdom has no modal dialogs: opening and closing only set `open`.
export function openableDialogs() {
  HTMLDialogElement.prototype.showModal ??= function showModal() {
    this.open = true;
  };
  HTMLDialogElement.prototype.close ??= function close() {
    this.open = false;
  };
}
