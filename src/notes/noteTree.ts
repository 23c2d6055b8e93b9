// The notes tree built from the flat list the backend gives, and the questions asked of it: which
// notes lie below or above a note, and which rows the sidebar shows.
import type { Note } from "../api/commands/notes";

/** A note with the tree nodes of its children, in the list's order. */
export interface TreeNode extends Note {
  children: TreeNode[];
}

/** The notes grouped by parent id (null for the roots), each group in the list's order. */
export function childrenByParent(notes: readonly Note[]): Map<string | null, Note[]> {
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
      nodes.push({ ...note, children: nodesOf(note.id) });
    }
    return nodes;
  };
  return nodesOf(null);
}

/** The ids of every note below `id`, at any depth. */
export function descendantIds(notes: readonly Note[], id: string): string[] {
  const groups = childrenByParent(notes);
  const found: string[] = [];
  const seen = new Set([id]);
  const queue = [id];
  while (queue.length > 0) {
    for (const child of groups.get(queue.shift()!) ?? []) {
      if (seen.has(child.id)) continue;
      seen.add(child.id);
      found.push(child.id);
      queue.push(child.id);
    }
  }
  return found;
}

/** The ids of the note's ancestors, nearest first; a parent chain that loops stops where it repeats. */
export function ancestorIds(notes: readonly Note[], id: string): string[] {
  const byId = new Map(notes.map((note) => [note.id, note]));
  const found: string[] = [];
  const seen = new Set([id]);
  let parent = byId.get(id)?.parent_id ?? null;
  while (parent !== null && !seen.has(parent) && byId.has(parent)) {
    found.push(parent);
    seen.add(parent);
    parent = byId.get(parent)!.parent_id;
  }
  return found;
}

/** Every note that has children: the distinct parent ids of the list. */
export function parentIds(notes: readonly Note[]): string[] {
  const ids = new Set<string>();
  for (const note of notes) if (note.parent_id !== null) ids.add(note.parent_id);
  return [...ids];
}
