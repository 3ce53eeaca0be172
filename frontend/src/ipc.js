// The one way the page reaches the back end: a command name and an object of camelCase arguments,
// answered by a JSON value or rejected with the back end's error text.
export function invoke(name, args = {}) {
  const bridge = window.__corvanta;
  if (!bridge) {
    return Promise.reject('This page is not running inside the CORVANTA Print window.');
  }
  return bridge.invoke(name, args);
}
