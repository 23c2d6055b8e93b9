// The notes tree rebuilt whole from a flat list, as a fixture and as the reference the note store's
// changes are held against.
import type { Note } from "../api/commands/notes";
import type { TreeNode } from "../notes/noteTree";

/** The notes grouped by parent id (null for the roots), each group in the list's order. */
function childrenByParent(notes: readonly Note[]): Map<string | null, Note[]> {
  const groups = new Map<string | null, Note[]>();
  for (const note of notes) {
    const group = groups.get(note.parent_id);
    if (group) group.push(note);
    else groups.set(note.parent_id, [note]);
  }
  return groups;
}

/**
 * The root nodes. Siblings keep the list's order; a note whose parent is not in the list is never
 * reached and so not shown, and neither is a chain of notes that are each other's parents.
 */
export function buildNoteTree(notes: readonly Note[]): TreeNode[] {
  const groups = childrenByParent(notes);
  const seen = new Set<string>();
  const nodesOf = (parent: string | null): TreeNode[] => {
    const nodes: TreeNode[] = [];
    for (const note of groups.get(parent) ?? []) {
      if (seen.has(note.id)) continue;
      seen.add(note.id);
      nodes.push({ note, children: nodesOf(note.id) });
    }
    return nodes;
  };
  return nodesOf(null);
}
