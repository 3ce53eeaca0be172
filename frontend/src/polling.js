// A command asked at once and then on a fixed interval while `active`; the last answer is kept,
// a failed call keeps the one before, and going inactive forgets it.
import { useEffect, useState } from 'react';
import { invoke } from './ipc.js';

export function usePolledAnswer(command, intervalMs, active = true) {
  const [answer, setAnswer] = useState(null);
  useEffect(() => {
    if (!active) return undefined;
    let current = true;
    const poll = () =>
      invoke(command).then(
        (value) => current && setAnswer(value ?? null),
        () => {},
      );
    poll();
    const timer = setInterval(poll, intervalMs);
    return () => {
      current = false;
      clearInterval(timer);
      setAnswer(null);
    };
  }, [command, intervalMs, active]);
  return answer;
}
