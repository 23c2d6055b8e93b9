// The flat note list after a structural change, without reading every note again: the change is
// applied as the backend applies it, and the notes whose update time the backend set are named, so
// that only those are read back. The result is the list `get_all_notes` would answer: ascending
// sort number, ties by id.
import type { Note } from "../api/commands/notes";
import { descendantIds } from "./noteTree";

/** Where a moved note goes: its new parent and the sort number the backend places it at. */
export interface Placement {
  newParentId: string | null;
  newSortOrder: number;
}

export interface ListUpdate {
  notes: Note[];
  /** The notes the backend stamped with a new update time: their records must be read again. */
  stamped: string[];
}

function byOrder(a: Note, b: Note): number {
  if (a.sort_order !== b.sort_order) return a.sort_order < b.sort_order ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/** The backend's order of the list. */
export function sortNotes(notes: readonly Note[]): Note[] {
  return [...notes].sort(byOrder);
}

/** The list with each of `records` in place of the entry of its id, or added; in order. */
export function withRecords(notes: readonly Note[], records: readonly Note[]): Note[] {
  const fresh = new Map(records.map((note) => [note.id, note]));
  const kept = notes.filter((note) => !fresh.has(note.id));
  return sortNotes([...kept, ...records]);
}

/**
 * A move as `move_note` (a whole branch) or `move_note_as_leaf` (the note alone) makes it. As a
 * leaf, the note's children first go to its former parent, keeping their numbers; then every
 * other note under the new parent at or above the new number moves up by one, its update time
 * unchanged.
 */
export function afterMove(notes: readonly Note[], noteId: string, plan: Placement, asLeaf: boolean): ListUpdate {
  const moving = notes.find((note) => note.id === noteId);
  if (!moving) return { notes: sortNotes(notes), stamped: [] };
  const stamped = [noteId];
  const handedOver = notes.map((note) => {
    if (!asLeaf || note.parent_id !== noteId) return note;
    stamped.push(note.id);
    return { ...note, parent_id: moving.parent_id };
  });
  const placed = handedOver.map((note) => {
    if (note.id === noteId) return { ...note, parent_id: plan.newParentId, sort_order: plan.newSortOrder };
    if (note.parent_id !== plan.newParentId || note.sort_order < plan.newSortOrder) return note;
    return { ...note, sort_order: note.sort_order + 1 };
  });
  return { notes: sortNotes(placed), stamped };
}

/**
 * A delete as `delete_note` (the children go to the note's parent, keeping their numbers, with a
 * new update time) or `delete_note_subtree` (the note and everything below it go) makes it.
 */
export function afterDelete(notes: readonly Note[], noteId: string, withSubtree: boolean): ListUpdate {
  const deleted = notes.find((note) => note.id === noteId);
  if (!deleted) return { notes: sortNotes(notes), stamped: [] };
  if (withSubtree) {
    const gone = new Set([noteId, ...descendantIds(notes, noteId)]);
    return { notes: notes.filter((note) => !gone.has(note.id)), stamped: [] };
  }
  const stamped: string[] = [];
  const kept = notes
    .filter((note) => note.id !== noteId)
    .map((note) => {
      if (note.parent_id !== noteId) return note;
      stamped.push(note.id);
      return { ...note, parent_id: deleted.parent_id };
    });
  return { notes: kept, stamped };
}
