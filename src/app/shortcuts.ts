// The window's keys and their commands. The root installs no key of its own beyond these: Escape
// closes the top pop-up layer; inside the editor, Control or Command with F or H opens the find bar
// (and the replace row with H), and with B or I runs the toolbar's bold or italic, unless pressed in
// a text field of its own there.
import type { Shortcut } from "../shell/shortcuts";

const editorArea = ".editor-container";

export const windowShortcuts: readonly Shortcut[] = [
  { key: "Escape", command: "close-popup" },
  { key: "f", mod: true, within: editorArea, command: "find" },
  { key: "h", mod: true, within: editorArea, command: "find-replace" },
  { key: "b", mod: true, within: editorArea, notInFields: true, command: "format-bold" },
  { key: "i", mod: true, within: editorArea, notInFields: true, command: "format-italic" },
];
