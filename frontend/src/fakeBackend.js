// For component tests: a stand-in for the window's bridge that notes every call and answers from
// the handlers given; a command without a handler fails as this build's missing commands do.
export function fakeBackend(handlers) {
  const calls = [];
  window.__corvanta = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      const handler = handlers[cmd];
      return handler ? Promise.resolve().then(() => handler(args)) : Promise.reject(`${cmd} is not available in this build yet.`);
    },
  };
  return calls;
}
