// The notes tree's node: a note's record, not a copy of it, with the nodes of its children, as the
// store keeps it and the sidebar shows it.
import type { Note } from "../api/commands/notes";

/** A note with the tree nodes of its children, in the list's order. */
export interface TreeNode {
  readonly note: Note;
  readonly children: readonly TreeNode[];
}
