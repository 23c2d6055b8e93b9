// Where a dropped note goes: its new parent and the sort number the backend places it at. The
// backend raises every sibling at or above that number by one, so "above" takes the target's
// number and "below" the one after it.
import type { Placement } from "../notes/listUpdates";
import type { NoteStore } from "../notes/noteStore";

export type DropPosition = "above" | "below" | "child" | "root";

export type MovePlan = Placement;

/** One more than the largest sort number under `parentId`, leaving out `movingId`; 0 for none. */
function nextChildSortOrder(store: NoteStore, parentId: string | null, movingId: string): number {
  let largest: number | null = null;
  for (const note of store.childrenOf(parentId)) {
    if (note.id === movingId) continue;
    if (largest === null || note.sort_order > largest) largest = note.sort_order;
  }
  return largest === null ? 0 : largest + 1;
}

/**
 * The move a drop asks for, or null when it asks for none: a note dropped on itself, into its own
 * branch, or on a note that is not in the list.
 */
export function planMove(
  store: NoteStore,
  noteId: string,
  targetId: string | null,
  position: DropPosition,
): MovePlan | null {
  if (targetId === noteId) return null;
  if (targetId !== null && store.ancestorIds(targetId).includes(noteId)) return null;
  if (position === "root" || targetId === null) {
    return { newParentId: null, newSortOrder: nextChildSortOrder(store, null, noteId) };
  }
  const target = store.get(targetId);
  if (!target) return null;
  switch (position) {
    case "child":
      return { newParentId: target.id, newSortOrder: nextChildSortOrder(store, target.id, noteId) };
    case "above":
      return { newParentId: target.parent_id, newSortOrder: target.sort_order };
    case "below":
      return { newParentId: target.parent_id, newSortOrder: target.sort_order + 1 };
  }
}
