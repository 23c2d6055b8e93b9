// The window's keys and their commands. The root installs no key of its own beyond these: Escape
// closes the top pop-up layer, and Control or Command with F or H opens the find bar inside the
// editor (and the replace row with H).
import type { Shortcut } from "../shell/shortcuts";

const editorArea = ".editor-container";

export const windowShortcuts: readonly Shortcut[] = [
  { key: "Escape", command: "close-popup" },
  { key: "f", mod: true, within: editorArea, command: "find" },
  { key: "h", mod: true, within: editorArea, command: "find-replace" },
];
