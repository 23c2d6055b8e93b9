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
function positionOf(ordered: readonly Note[], note: Note): number {
  let low = 0;
  let high = ordered.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (before(ordered[middle]!, note)) low = middle + 1;
    else high = middle;
  }
  return low;
}

function removeFrom(ordered: Note[], note: Note): void {
  const at = positionOf(ordered, note);
  if (ordered[at]?.id === note.id) ordered.splice(at, 1);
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
  const byHistoryId = new Map<string, Note>();
  const nodes = new Map<string, TreeNode>();
  // Each parent id's children in order; a node's `children` is its own group. A group whose
  // parent is not listed (or lies on a loop of parents) is never reached from the roots.
  const groups = new Map<string | null, TreeNode[]>();

  function groupOf(parentId: string | null): TreeNode[] {
    let group = groups.get(parentId);
    if (!group) groups.set(parentId, (group = []));
    return group;
  }

  function unlink(note: Note): void {
    removeFrom(notes.value, note);
    const group = groups.get(note.parent_id);
    if (!group) return;
    removeFrom(group, note);
    if (group.length === 0 && note.parent_id !== null) {
      parentSet.delete(note.parent_id);
      parentsTouched = true;
    }
  }

  function link(note: Note): void {
    const list = notes.value;
    list.splice(positionOf(list, note), 0, note);
    byId.set(note.id, note);
    byHistoryId.set(note.history_id, note);
    const node: TreeNode = { ...note, children: groupOf(note.id) };
    nodes.set(note.id, node);
    const siblings = groupOf(note.parent_id);
    siblings.splice(positionOf(siblings, node), 0, node);
    if (note.parent_id !== null && !parentSet.has(note.parent_id)) {
      parentSet.add(note.parent_id);
      parentsTouched = true;
    }
  }

  function changed(): void {
    triggerRef(notes);
    roots.value = [...groupOf(null)];
    if (parentsTouched) parents.value = new Set(parentSet);
    parentsTouched = false;
  }

  /** Everything again from the backend's answer: at start, after a sync or a vault switch. */
  function load(all: readonly Note[]): void {
    byId.clear();
    byHistoryId.clear();
    nodes.clear();
    groups.clear();
    parentSet.clear();
    // Already in order as the backend answers, which the sort then only confirms.
    const list = [...all].sort((a, b) => (before(a, b) ? -1 : before(b, a) ? 1 : 0));
    for (const note of list) {
      byId.set(note.id, note);
      byHistoryId.set(note.history_id, note);
    }
    for (const note of list) {
      const node: TreeNode = { ...note, children: groupOf(note.id) };
      nodes.set(note.id, node);
      groupOf(note.parent_id).push(node);
      if (note.parent_id !== null) parentSet.add(note.parent_id);
    }
    notes.value = list;
    roots.value = [...groupOf(null)];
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
        byHistoryId.delete(old.history_id);
      }
      // A note moved or put back keeps its group: the children already listed under it.
      link(record);
    }
    changed();
  }

  function replaceInPlace(old: Note, record: Note): void {
    const list = notes.value;
    list[positionOf(list, old)] = record;
    byId.set(record.id, record);
    if (old.history_id !== record.history_id) byHistoryId.delete(old.history_id);
    byHistoryId.set(record.history_id, record);
    const node: TreeNode = { ...record, children: nodes.get(record.id)!.children };
    nodes.set(record.id, node);
    const siblings = groupOf(record.parent_id);
    siblings[positionOf(siblings, old)] = node;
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
      byId.delete(id);
      byHistoryId.delete(old.history_id);
      nodes.delete(id);
      if (groups.get(id)?.length === 0) groups.delete(id);
    }
    changed();
  }

  /** The children of a note (null: the roots), in order; empty for none. */
  function childrenOf(id: string | null): Note[] {
    return (groups.get(id) ?? []).map((node) => byId.get(node.id)!);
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
        if (seen.has(child.id)) continue;
        seen.add(child.id);
        found.push(child.id);
        queue.push(child.id);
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
    byHistoryId: (historyId: string): Note | undefined => byHistoryId.get(historyId),
    childrenOf,
    ancestorIds,
    descendantIds,
  };
}

export type NoteStore = ReturnType<typeof createNoteStore>;
