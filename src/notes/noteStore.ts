// The flat note list the page holds, with the tree and the lookups every screen asks of it kept
// beside it. A change to some notes touches those notes, their siblings and their parents' child
// lists only, so that a save in a vault of a hundred thousand notes costs what it costs in a small
// one. The list keeps the backend's order (ascending sort number, ties by id); the tree's siblings
// keep the same order.
import { computed, shallowRef, triggerRef } from "vue";
import type { Note } from "../api/commands/notes";
import type { TreeNode } from "./noteTree";

/** Whether note a comes before note b in the backend's order. */
function before(a: Note, b: Note): boolean {
  return a.sort_order !== b.sort_order ? a.sort_order < b.sort_order : a.id < b.id;
}

/** The first position in `ordered` whose note does not come before `note`. */
function positionOf<T>(ordered: readonly T[], note: Note, noteOf: (entry: T) => Note): number {
  let low = 0;
  let high = ordered.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (before(noteOf(ordered[middle]!), note)) low = middle + 1;
    else high = middle;
  }
  return low;
}

const itself = (note: Note) => note;
const noteOfNode = (node: TreeNode) => node.note;

/** The one child list of every leaf: a group of its own is made only for a note that has children. */
const noChildren: readonly TreeNode[] = Object.freeze([]);

/** A node the store may give a group of children to, or take it back. */
type StoredNode = { note: Note; children: readonly TreeNode[] };

/** The view state of a note that has none, as the backend writes it: one string for all of them. */
const noViewState = "{}";

/**
 * Fields that hold the same value, held as one string: a history id equal to the note's id as
 * that id, an update time equal to the creation time as that time, the empty view state as one
 * for all notes, and times equal to those of the note before in the list (notes made or imported
 * together) as that note's. (A parent id is held as the parent's own id where the parent is
 * listed.) A hundred thousand notes hold a few hundred thousand strings fewer.
 */
function shareValues(note: Note, previous: Note | undefined): void {
  if (note.history_id === note.id) note.history_id = note.id;
  if (note.view_state === noViewState) note.view_state = noViewState;
  if (previous && note.created_at === previous.created_at) note.created_at = previous.created_at;
  if (note.updated_at === note.created_at) note.updated_at = note.created_at;
  else if (previous && note.updated_at === previous.updated_at) note.updated_at = previous.updated_at;
}

export function createNoteStore() {
  /** The list in the backend's order; the same array, triggered, after each change. */
  const notes = shallowRef<Note[]>([]);
  /**
   * The list as a new array after each change, copied when first read: for readers that keep what
   * they derived from a list by the list's identity, which the list changed in place never alters.
   */
  const listed = computed<readonly Note[]>(() => notes.value.slice());
  /** The root nodes, a new array after each change, so that the tree's readers see it. */
  const roots = shallowRef<readonly TreeNode[]>([]);
  /** The ids of the notes that have children; a new set only when that set changes. */
  const parents = shallowRef<ReadonlySet<string>>(new Set());

  // Grown and shrunk with the groups; copied into `parents` when a change touched it.
  const parentSet = new Set<string>();
  let parentsTouched = false;
  const byId = new Map<string, Note>();
  // Most notes' history id is their id, so byId finds them; only the others are kept here.
  const byOtherHistoryId = new Map<string, Note>();
  // Each parent id's children in order, for parents with at least one; a node's `children` is its
  // own group. A group whose parent is not listed (or lies on a loop of parents) is never reached
  // from the roots.
  const groups = new Map<string | null, StoredNode[]>();

  /** The node of a listed note, found among its siblings. */
  function nodeOf(note: Note): StoredNode | undefined {
    const siblings = groups.get(note.parent_id);
    const node = siblings?.[positionOf(siblings, note, noteOfNode)];
    return node?.note.id === note.id ? node : undefined;
  }

  /** The parent's node, where it is listed, shows this group (or none) as its children. */
  function showGroup(parentId: string | null, group: readonly TreeNode[]): void {
    const parent = parentId === null ? undefined : byId.get(parentId);
    const node = parent && nodeOf(parent);
    if (node) node.children = group;
  }

  function index(note: Note, previous: Note | undefined): void {
    byId.set(note.id, note);
    if (note.history_id !== note.id) byOtherHistoryId.set(note.history_id, note);
    shareValues(note, previous);
  }

  function unindex(note: Note): void {
    if (byId.get(note.id) === note) byId.delete(note.id);
    if (byOtherHistoryId.get(note.history_id) === note) byOtherHistoryId.delete(note.history_id);
  }

  function byHistoryId(historyId: string): Note | undefined {
    const note = byId.get(historyId);
    return note?.history_id === historyId ? note : byOtherHistoryId.get(historyId);
  }

  function unlink(note: Note): void {
    const list = notes.value;
    const at = positionOf(list, note, itself);
    if (list[at]?.id === note.id) list.splice(at, 1);
    const group = groups.get(note.parent_id);
    if (!group) return;
    const place = positionOf(group, note, noteOfNode);
    if (group[place]?.note.id === note.id) group.splice(place, 1);
    if (group.length > 0) return;
    groups.delete(note.parent_id);
    if (note.parent_id === null) return;
    showGroup(note.parent_id, noChildren);
    parentSet.delete(note.parent_id);
    parentsTouched = true;
  }

  function link(note: Note): void {
    const list = notes.value;
    const at = positionOf(list, note, itself);
    list.splice(at, 0, note);
    index(note, list[at - 1]);
    const parent = note.parent_id === null ? undefined : byId.get(note.parent_id);
    if (parent) note.parent_id = parent.id;
    // A note moved or put back keeps its group: the children already listed under it.
    const node: StoredNode = { note, children: groups.get(note.id) ?? noChildren };
    let siblings = groups.get(note.parent_id);
    if (!siblings) {
      groups.set(note.parent_id, (siblings = []));
      if (note.parent_id !== null) showGroup(note.parent_id, siblings);
    }
    siblings.splice(positionOf(siblings, note, noteOfNode), 0, node);
    if (note.parent_id !== null && !parentSet.has(note.parent_id)) {
      parentSet.add(note.parent_id);
      parentsTouched = true;
    }
  }

  function changed(): void {
    triggerRef(notes);
    roots.value = [...(groups.get(null) ?? [])];
    if (parentsTouched) parents.value = new Set(parentSet);
    parentsTouched = false;
  }

  /** Everything again from the backend's answer: at start, after a sync or a vault switch. */
  function load(all: readonly Note[]): void {
    byId.clear();
    byOtherHistoryId.clear();
    groups.clear();
    parentSet.clear();
    // Already in order as the backend answers, which the sort then only confirms.
    const list = [...all].sort((a, b) => (before(a, b) ? -1 : before(b, a) ? 1 : 0));
    let previous: Note | undefined;
    for (const note of list) {
      index(note, previous);
      previous = note;
      const node: StoredNode = { note, children: noChildren };
      const siblings = groups.get(note.parent_id);
      if (siblings) siblings.push(node);
      else groups.set(note.parent_id, [node]);
    }
    // Each group to its parent's node: one lookup per parent, not one per note.
    for (const [parentId, group] of groups) {
      if (parentId === null) continue;
      parentSet.add(parentId);
      const parent = byId.get(parentId);
      const node = parent && nodeOf(parent);
      if (!node) continue;
      node.children = group;
      for (const child of group) child.note.parent_id = parent.id;
    }
    notes.value = list;
    roots.value = [...(groups.get(null) ?? [])];
    parents.value = new Set(parentSet);
    parentsTouched = false;
  }

  /** Each record in place of the entry of its id, or added, each at its place in the order. */
  function put(records: readonly Note[]): void {
    if (records.length === 0) return;
    for (const record of records) {
      const old = byId.get(record.id);
      if (old && old.parent_id === record.parent_id && old.sort_order === record.sort_order) {
        replaceInPlace(old, record);
        continue;
      }
      if (old) {
        unlink(old);
        unindex(old);
      }
      link(record);
    }
    changed();
  }

  function replaceInPlace(old: Note, record: Note): void {
    const list = notes.value;
    const at = positionOf(list, old, itself);
    list[at] = record;
    unindex(old);
    index(record, list[at - 1]);
    record.parent_id = old.parent_id;
    const siblings = groups.get(record.parent_id)!;
    const place = positionOf(siblings, old, noteOfNode);
    siblings[place] = { note: record, children: siblings[place]!.children };
  }

  /** The entry of that id with some fields replaced. */
  function patch(id: string, fields: Partial<Note>): void {
    const old = byId.get(id);
    if (old) put([{ ...old, ...fields }]);
  }

  /** The notes of these ids leave the list; the children they leave behind stay where they are. */
  function remove(ids: readonly string[]): void {
    for (const id of ids) {
      const old = byId.get(id);
      if (!old) continue;
      unlink(old);
      unindex(old);
    }
    changed();
  }

  /** The children of a note (null: the roots), in order; empty for none. */
  function childrenOf(id: string | null): Note[] {
    return (groups.get(id) ?? []).map(noteOfNode);
  }

  /** The ids of the note's ancestors, nearest first; a parent chain that loops stops where it repeats. */
  function ancestorIds(id: string): string[] {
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

  /** The ids of every note below `id`, at any depth. */
  function descendantIds(id: string): string[] {
    const found: string[] = [];
    const seen = new Set([id]);
    const queue = [id];
    for (let next = 0; next < queue.length; next++) {
      for (const child of groups.get(queue[next]!) ?? []) {
        const childId = child.note.id;
        if (seen.has(childId)) continue;
        seen.add(childId);
        found.push(childId);
        queue.push(childId);
      }
    }
    return found;
  }

  return {
    notes,
    listed,
    roots,
    parents,
    load,
    put,
    patch,
    remove,
    get: (id: string): Note | undefined => byId.get(id),
    byHistoryId,
    childrenOf,
    ancestorIds,
    descendantIds,
  };
}

export type NoteStore = ReturnType<typeof createNoteStore>;
