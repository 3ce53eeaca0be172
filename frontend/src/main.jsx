import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AccountGate } from './AccountGate.jsx';
import { Shell } from './Shell.jsx';
import { UnitsProvider } from './units.jsx';
import './styles.css';

document.title = 'CORVANTA Print';

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <UnitsProvider>
      <AccountGate>
        <Shell />
      </AccountGate>
    </UnitsProvider>
  </StrictMode>,
);
