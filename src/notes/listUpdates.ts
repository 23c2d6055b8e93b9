// A structural change to the flat note list, without reading every note again: the change is
// worked out as the backend makes it, from the notes it touches (the note, its siblings and its
// children), and the notes whose update time the backend set are named, so that only those are
// read back. Applied to the store, the list is the one `get_all_notes` would answer.
import type { Note } from "../api/commands/notes";
import type { NoteStore } from "./noteStore";

/** Where a moved note goes: its new parent and the sort number the backend places it at. */
export interface Placement {
  newParentId: string | null;
  newSortOrder: number;
}

export interface ListUpdate {
  /** Entries that take the place of those of their ids, or join the list. */
  put: Note[];
  /** The ids of the notes that leave the list. */
  remove: string[];
  /** The notes the backend stamped with a new update time: their records must be read again. */
  stamped: string[];
}

const nothing: ListUpdate = { put: [], remove: [], stamped: [] };

/** A note the backend has just created: read back whole. */
export const afterCreate = (id: string): ListUpdate => ({ ...nothing, stamped: [id] });

/**
 * A move as `move_note` (a whole branch) or `move_note_as_leaf` (the note alone) makes it. As a
 * leaf, the note's children first go to its former parent, keeping their numbers; then every
 * other note under the new parent at or above the new number moves up by one, its update time
 * unchanged.
 */
export function afterMove(store: NoteStore, noteId: string, plan: Placement, asLeaf: boolean): ListUpdate {
  const moving = store.get(noteId);
  if (!moving) return nothing;
  const handedOver = asLeaf ? store.childrenOf(noteId).map((child) => ({ ...child, parent_id: moving.parent_id })) : [];
  const under = [...store.childrenOf(plan.newParentId), ...(moving.parent_id === plan.newParentId ? handedOver : [])];
  const raised = new Map<string, Note>(handedOver.map((note) => [note.id, note]));
  for (const note of under) {
    if (note.id === noteId || note.sort_order < plan.newSortOrder) continue;
    raised.set(note.id, { ...note, sort_order: note.sort_order + 1 });
  }
  const placed = { ...moving, parent_id: plan.newParentId, sort_order: plan.newSortOrder };
  return { put: [placed, ...raised.values()], remove: [], stamped: [noteId, ...handedOver.map((note) => note.id)] };
}

/**
 * A delete as `delete_note` (the children go to the note's parent, keeping their numbers, with a
 * new update time) or `delete_note_subtree` (the note and everything below it go) makes it.
 */
export function afterDelete(store: NoteStore, noteId: string, withSubtree: boolean): ListUpdate {
  const deleted = store.get(noteId);
  if (!deleted) return nothing;
  if (withSubtree) return { ...nothing, remove: [noteId, ...store.descendantIds(noteId)] };
  const children = store.childrenOf(noteId).map((child) => ({ ...child, parent_id: deleted.parent_id }));
  return { put: children, remove: [noteId], stamped: children.map((child) => child.id) };
}
