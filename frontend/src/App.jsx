import { useEffect, useState } from 'react';

export const PRODUCT_NAME = 'CORVANTA Print';

// Asks the back end once for the update status and shows what comes back, value or error text.
export function App({ invoke }) {
  const [answer, setAnswer] = useState(null);

  useEffect(() => {
    let mounted = true;
    invoke('update_status', {}).then(
      (value) => mounted && setAnswer({ ok: true, text: JSON.stringify(value) }),
      (error) => mounted && setAnswer({ ok: false, text: String(error) }),
    );
    return () => {
      mounted = false;
    };
  }, [invoke]);

  return (
    <main className="app">
      <h1>{PRODUCT_NAME}</h1>
      {answer === null ? (
        <p className="backend-answer" data-state="waiting">
          Waiting for the back end…
        </p>
      ) : (
        <p className="backend-answer" data-state={answer.ok ? 'ok' : 'error'}>
          {answer.text}
        </p>
      )}
    </main>
  );
}
