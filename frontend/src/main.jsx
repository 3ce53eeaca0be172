import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App.jsx';
import { invoke } from './ipc.js';
import './styles.css';

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <App invoke={invoke} />
  </StrictMode>,
);
