// Note records for tests: a readable id from a name, and the fields a test does not care about.
import type { Note } from "../api/commands/notes";

/** A 32-digit id that sorts as its name does. */
export function noteId(name: string): string {
  return [...name].map((c) => c.charCodeAt(0).toString(16).padStart(2, "0")).join("").padEnd(32, "0");
}

export function note(name: string, parent: string | null, sort: number, fields: Partial<Note> = {}): Note {
  return {
    id: noteId(name),
    parent_id: parent === null ? null : noteId(parent),
    title: name,
    content: "",
    sort_order: sort,
    created_at: "2024-03-01T10:00:00Z",
    updated_at: "2024-03-01T10:00:00Z",
    view_state: "{}",
    history_id: noteId(name),
    auto_checkpoint_enabled: true,
    leaf_color: null,
    note_color: null,
    note_color_treatment: null,
    tags: null,
    ...fields,
  };
}

/** The name a test id was made from. */
export function nameOf(id: string): string {
  const hex = id.replace(/(00)+$/, "");
  return hex.match(/../g)!.map((pair) => String.fromCharCode(parseInt(pair, 16))).join("");
}
