// The window's keys: each binds a key (with Control or Command held, where it says so) to a command
// of the table, and one listener, ahead of everything else, runs the command of the key pressed.
import type { CommandTable } from "./commands";

export interface Shortcut {
  /** The key as `KeyboardEvent.key` names it, compared without letter case. */
  key: string;
  /** Control (or Command on a Mac) held. */
  mod?: boolean;
  /** Only for presses inside an element that matches this selector. */
  within?: string;
  /** Not for presses in a text field there (an image's caption, a chip's number): the field's own. */
  notInFields?: boolean;
  command: string;
}

/** The shortcut a key press stands for, or none. */
export function shortcutFor(event: KeyboardEvent, shortcuts: readonly Shortcut[]): Shortcut | undefined {
  if (event.isComposing) return undefined;
  const mod = event.ctrlKey || event.metaKey;
  return shortcuts.find(
    (shortcut) =>
      shortcut.key.toLowerCase() === event.key.toLowerCase() &&
      Boolean(shortcut.mod) === mod &&
      (!shortcut.within || (event.target instanceof Element && event.target.closest(shortcut.within) !== null)) &&
      !(shortcut.notInFields && event.target instanceof Element && event.target.closest("input, textarea, select") !== null),
  );
}

/** Runs the command of each bound key pressed in the window; the answer stops listening. */
export function installShortcuts(table: CommandTable, shortcuts: readonly Shortcut[], target: EventTarget = window) {
  const onKeyDown = (event: Event) => {
    const shortcut = shortcutFor(event as KeyboardEvent, shortcuts);
    if (shortcut) table.run(shortcut.command, event);
  };
  // In the capture phase, so that the editors see no key the window has taken.
  target.addEventListener("keydown", onKeyDown, true);
  return () => target.removeEventListener("keydown", onKeyDown, true);
}
