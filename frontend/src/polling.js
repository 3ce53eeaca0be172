// A command (a function of api.js) asked at once and then on a fixed interval while `active`; the last answer is kept,
// a failed call keeps the one before, and going inactive forgets it.
import { useEffect, useState } from 'react';

export function usePolledAnswer(ask, intervalMs, active = true) {
  const [answer, setAnswer] = useState(null);
  useEffect(() => {
    if (!active) return undefined;
    let current = true;
    const poll = () =>
      ask().then(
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
  }, [ask, intervalMs, active]);
  return answer;
}
