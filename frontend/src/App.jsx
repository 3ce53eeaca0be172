import { useEffect, useState } from 'react';

export const PRODUCT_NAME = 'CORVANTA Print';

// Until the full front end lands: lists the printers the back end finds, or shows its error text.
export function App({ invoke }) {
  const [answer, setAnswer] = useState(null);

  useEffect(() => {
    let mounted = true;
    invoke('get_printers', {}).then(
      (printers) => mounted && setAnswer({ ok: true, printers }),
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
      ) : answer.ok ? (
        <ul className="backend-answer" data-state="ok">
          {answer.printers.map((printer) => (
            <li key={printer.id} data-printer={printer.name}>
              {printer.name} ({printer.state})
            </li>
          ))}
        </ul>
      ) : (
        <p className="backend-answer" data-state="error">
          {answer.text}
        </p>
      )}
    </main>
  );
}
