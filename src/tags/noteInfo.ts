// What the "Note info" pop-over lists of a note: its stored facts as label and value pairs, in a
// fixed order, and its view state printed for reading.
import type { Note } from "../api/commands/notes";

/** One line of the pop-over: the message key of its label and the value as shown. */
export interface NoteInfoRow {
  labelKey: string;
  value: string;
}

/** The words the pop-over needs besides the stored texts. */
export interface NoteInfoWords {
  none: string;
  yes: string;
  no: string;
  inherit: string;
  blocked: string;
}

const orNone = (value: string | null, words: NoteInfoWords) => (value === null || value === "" ? words.none : value);

/** The leaf colour's three states: null inherits, the empty text blocks, else the colour itself. */
function leafColorText(color: string | null, words: NoteInfoWords): string {
  if (color === null) return words.inherit;
  return color === "" ? words.blocked : color;
}

/** The stored facts in the pop-over's order; tag ids are shown raw, also those of deleted tags. */
export function noteInfoRows(note: Note, words: NoteInfoWords): NoteInfoRow[] {
  const rows: [string, string][] = [
    ["id", note.id],
    ["parentId", orNone(note.parent_id, words)],
    ["historyId", note.history_id],
    ["sortOrder", String(note.sort_order)],
    ["created", note.created_at],
    ["updated", note.updated_at],
    ["autoCheckpoint", note.auto_checkpoint_enabled ? words.yes : words.no],
    ["leafColor", leafColorText(note.leaf_color, words)],
    ["noteColor", orNone(note.note_color, words)],
    ["noteColorTreatment", orNone(note.note_color_treatment, words)],
    ["tags", note.tags && note.tags.length > 0 ? note.tags.join(", ") : words.none],
  ];
  return rows.map(([key, value]) => ({ labelKey: `noteMetaPopover.${key}`, value }));
}

/** The view state re-printed with an indent of two blanks; kept as stored when it is not JSON. */
export function viewStateText(stored: string | null | undefined, none: string): string {
  if (!stored) return none;
  try {
    return JSON.stringify(JSON.parse(stored), null, 2);
  } catch {
    return stored;
  }
}
