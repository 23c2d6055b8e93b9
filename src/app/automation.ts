// Under WebDriver (and only there) the tests of the real window reach the root's controls, to
// open what the toolbar and the panels will open once they stand on this frame.
import type { Note } from "../api/commands/notes";
import type { SettingsRecord } from "../settings/settingsDefaults";
import type { PanelName } from "./panels";

export interface AutomationControls {
  settings: SettingsRecord;
  openPanel(name: PanelName): void;
  closePanel(name: PanelName): void;
  openNoteScreen(): void;
  confirm(message: string): Promise<boolean>;
  /** The flat note list the window holds, to compare with what the backend lists. */
  noteList(): readonly Note[];
}

declare global {
  interface Window {
    __tslAutomation?: AutomationControls;
  }
}

export function offerToAutomation(controls: AutomationControls): void {
  if (navigator.webdriver) window.__tslAutomation = controls;
}
