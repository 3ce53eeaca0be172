// The Events tab's panel: the shell keeps it mounted while other tabs are shown.
import { EventsWorkspace } from './EventsWorkspace.jsx';

export function EventsPanel({ hidden, presets, onState, onManage }) {
  return (
    <section id="panel-events" role="tabpanel" aria-labelledby="tab-events" hidden={hidden}>
      <EventsWorkspace presets={presets} onState={onState} onManage={onManage} />
    </section>
  );
}
