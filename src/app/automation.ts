// Under WebDriver (and only there) the tests of the real window reach the root's controls, to
// open the layers that a test steps back through and to read what the window holds.
import type { Note } from "../api/commands/notes";
import type { SettingsRecord } from "../settings/settingsDefaults";

export interface AutomationControls {
  settings: SettingsRecord;
  /** Runs a command of the window's table as its button or menu item does; answers whether it ran. */
  runCommand(id: string): boolean;
  openNoteScreen(): void;
  confirm(message: string): Promise<boolean>;
  /** The flat note list the window holds, to compare with what the backend lists. */
  noteList(): readonly Note[];
  /** What the context menu's "Copy with secrets" does with the open note's selection. */
  revealSelection(): void;
}

declare global {
  interface Window {
    __tslAutomation?: AutomationControls;
  }
}

export function offerToAutomation(controls: AutomationControls): void {
  if (navigator.webdriver) window.__tslAutomation = controls;
}
