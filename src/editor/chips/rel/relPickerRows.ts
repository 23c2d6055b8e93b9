// The rows of the note picker: every note in tree order with its breadcrumb, split into the
// current note's own tree (nearest relatives first) and the notes outside it, and the search
// over both.
import type { Note } from "../../../api/commands/notes";

/** One note the picker offers. */
export interface PickerRow {
  noteId: string;
  historyId: string;
  title: string;
  /** The titles of its ancestors, root first. */
  breadcrumb: string[];
}

/** The own-tree list (empty without a current note) and the notes outside it. */
export interface PickerLists {
  own: PickerRow[];
  outside: PickerRow[];
}

/** Roots first (a note whose parent is not in the list counts as one), each followed by its children. */
function treeOrder(notes: readonly Note[]): Note[] {
  const ids = new Set(notes.map((note) => note.id));
  const children = new Map<string | null, Note[]>();
  for (const note of notes) {
    const parent = note.parent_id !== null && ids.has(note.parent_id) ? note.parent_id : null;
    children.set(parent, [...(children.get(parent) ?? []), note]);
  }
  const ordered: Note[] = [];
  const seen = new Set<string>();
  // A stack instead of recursion: a deep tree must not exhaust the call stack.
  const stack = [...(children.get(null) ?? [])].reverse();
  while (stack.length > 0) {
    const note = stack.pop()!;
    if (seen.has(note.id)) continue;
    seen.add(note.id);
    ordered.push(note);
    stack.push(...[...(children.get(note.id) ?? [])].reverse());
  }
  return ordered;
}

export function pickerLists(notes: readonly Note[], currentId: string | null): PickerLists {
  const byId = new Map(notes.map((note) => [note.id, note]));
  const ancestorsOf = (note: Note): Note[] => {
    const chain: Note[] = [];
    const seen = new Set([note.id]);
    for (let up = note.parent_id; up !== null; ) {
      const parent = byId.get(up);
      if (!parent || seen.has(parent.id)) break;
      seen.add(parent.id);
      chain.push(parent);
      up = parent.parent_id;
    }
    return chain;
  };
  const rowOf = (note: Note, ancestors: Note[]): PickerRow => ({
    noteId: note.id,
    historyId: note.history_id,
    title: note.title,
    breadcrumb: ancestors.map((a) => a.title).reverse(),
  });

  const ordered = treeOrder(notes);
  const current = currentId === null ? undefined : byId.get(currentId);
  if (!current) return { own: [], outside: ordered.map((note) => rowOf(note, ancestorsOf(note))) };

  const currentAncestors = ancestorsOf(current);
  const rootOf = (note: Note, ancestors: Note[]) => (ancestors.at(-1) ?? note).id;
  const currentRoot = rootOf(current, currentAncestors);
  const ancestorIds = new Set(currentAncestors.map((note) => note.id));
  const descendants: PickerRow[] = [];
  const siblings: PickerRow[] = [];
  const others: PickerRow[] = [];
  const outside: PickerRow[] = [];
  for (const note of ordered) {
    if (note.id === current.id) continue;
    const ancestors = ancestorsOf(note);
    const row = rowOf(note, ancestors);
    if (rootOf(note, ancestors) !== currentRoot) outside.push(row);
    else if (ancestors.some((a) => a.id === current.id)) descendants.push(row);
    else if (note.parent_id === current.parent_id && current.parent_id !== null) siblings.push(row);
    else if (!ancestorIds.has(note.id)) others.push(row);
  }
  const ancestors = currentAncestors.map((note) => rowOf(note, ancestorsOf(note)));
  return { own: [...descendants, ...siblings, ...ancestors, ...others], outside };
}

/** A row matches when its title or a title of its breadcrumb holds the trimmed query, any case. */
export function matchesSearch(row: PickerRow, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  return wanted === "" || [row.title, ...row.breadcrumb].some((title) => title.toLowerCase().includes(wanted));
}
