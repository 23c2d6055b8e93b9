// Parent chains over a flat note list given as a map, for the pure readers that take a list (the
// entry index, relations): a chain that loops back on itself ends where it repeats.
import type { Note } from "../api/commands/notes";

/** Note id → parent id. */
export function parentMap(notes: readonly Pick<Note, "id" | "parent_id">[]): Map<string, string | null> {
  return new Map(notes.map((note) => [note.id, note.parent_id]));
}

/** The parent, its parent and so on, nearest first; a chain that loops stops where it repeats. */
export function ancestorIds(noteId: string, parents: ReadonlyMap<string, string | null>): string[] {
  const found: string[] = [];
  const seen = new Set([noteId]);
  let parent = parents.get(noteId) ?? null;
  while (parent !== null && !seen.has(parent)) {
    found.push(parent);
    seen.add(parent);
    parent = parents.get(parent) ?? null;
  }
  return found;
}

