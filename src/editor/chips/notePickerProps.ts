// What the editor gives a picker of the vault's notes or of what they hold.
import type { Note } from "../../api/commands/notes";
import type { Rect } from "../../popups/placePopup";

export interface NotePickerProps {
  visible: boolean;
  anchorRect: Rect | null;
  currentNoteId: string | null;
  /** The vault's notes as the page holds them, a new list after each change. */
  notes: readonly Note[];
}
