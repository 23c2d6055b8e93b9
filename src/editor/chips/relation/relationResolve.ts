// A relation checked against the note list (the target by history id, whether its title or the
// section drifted, where it lives, its first lines), and the relation picker's two lists: the
// current note's own tree first (descendants, siblings, ancestors, the rest), then every other tree.
import type { Note } from "../../../api/commands/notes";
import { ancestorIds, parentMap } from "../../../notes/noteChains";
import { relText, type RelMention } from "../../../syntax";
import { extractHeadings, firstContentLines } from "../../rich/integrity";

export type RelStatus = "ok" | "drifted" | "missing";

export interface RelResolution {
  status: RelStatus;
  noteId: string | null;
  liveTitle: string | null;
  /** The target's ancestors' titles, root first; "" for one missing from the list. */
  breadcrumb: string[];
  previewLines: string[];
  headingMissing: boolean;
}

const previewLimit = 6;

interface ListIndex {
  byHistoryId: Map<string, Note>;
  byId: Map<string, Note>;
  parents: Map<string, string | null>;
}

const indexes = new WeakMap<readonly Note[], ListIndex>();

// One index per list: the chips of one editor that share an answer look their targets up in it.
function indexOf(notes: readonly Note[]): ListIndex {
  let index = indexes.get(notes);
  if (!index) {
    const byHistoryId = new Map<string, Note>();
    for (const note of notes) if (!byHistoryId.has(note.history_id)) byHistoryId.set(note.history_id, note);
    index = { byHistoryId, byId: new Map(notes.map((note) => [note.id, note])), parents: parentMap(notes) };
    indexes.set(notes, index);
  }
  return index;
}

/** The relation's state against the list. */
export function resolveRelation(chip: RelMention, notes: readonly Note[]): RelResolution {
  const index = indexOf(notes);
  const target = chip.id === "" ? undefined : index.byHistoryId.get(chip.id);
  if (!target) return { status: "missing", noteId: null, liveTitle: null, breadcrumb: [], previewLines: [], headingMissing: false };
  const liveTitle = relText(target.title);
  const content = typeof target.content === "string" ? target.content : "";
  return {
    status: liveTitle === relText(chip.title) ? "ok" : "drifted",
    noteId: target.id,
    liveTitle,
    breadcrumb: ancestorIds(target.id, index.parents)
      .reverse()
      .map((id) => index.byId.get(id)?.title ?? ""),
    previewLines: firstContentLines(content, previewLimit),
    headingMissing: chip.heading !== "" && !extractHeadings(content).some((heading) => heading.text === chip.heading),
  };
}

export interface RelPickerRow {
  noteId: string;
  historyId: string;
  title: string;
  /** Ancestor titles, root first. */
  breadcrumb: string[];
  /** The title and the breadcrumb's titles lower-cased, as the search compares them. */
  searched: string[];
}

/**
 * Every note, each followed by its children depth first, from the notes whose parent is not in
 * the list. Notes that only a loop of parents reaches are walked after them, so none is lost.
 */
export function treeOrder(notes: readonly Note[]): Note[] {
  const ids = new Set(notes.map((note) => note.id));
  const children = new Map<string, Note[]>();
  for (const note of notes) {
    if (note.parent_id === null || !ids.has(note.parent_id)) continue;
    const group = children.get(note.parent_id);
    if (group) group.push(note);
    else children.set(note.parent_id, [note]);
  }
  const ordered: Note[] = [];
  const seen = new Set<string>();
  const visit = (start: Note) => {
    const stack = [start];
    while (stack.length > 0) {
      const note = stack.pop()!;
      if (seen.has(note.id)) continue;
      seen.add(note.id);
      ordered.push(note);
      const below = children.get(note.id) ?? [];
      for (let i = below.length - 1; i >= 0; i--) stack.push(below[i]!);
    }
  };
  for (const note of notes) if (note.parent_id === null || !ids.has(note.parent_id)) visit(note);
  for (const note of notes) visit(note);
  return ordered;
}

/** The picker's lists for the current note: its own tree in the picker's order, and the rest. */
export function relPickerLists(notes: readonly Note[], currentNoteId: string | null): { own: RelPickerRow[]; outside: RelPickerRow[] } {
  const index = indexOf(notes);
  const chains = new Map<string, string[]>();
  const chainOf = (id: string) => {
    let chain = chains.get(id);
    if (!chain) chains.set(id, (chain = ancestorIds(id, index.parents)));
    return chain;
  };
  const rowOf = (note: Note): RelPickerRow => {
    const breadcrumb = chainOf(note.id)
      .slice()
      .reverse()
      .map((id) => index.byId.get(id)?.title ?? "");
    return { noteId: note.id, historyId: note.history_id, title: note.title, breadcrumb, searched: [note.title, ...breadcrumb].map((title) => title.toLowerCase()) };
  };
  const ordered = treeOrder(notes);
  const current = currentNoteId === null ? undefined : index.byId.get(currentNoteId);
  if (!current) return { own: [], outside: ordered.map(rowOf) };

  const rootOf = (id: string) => chainOf(id).at(-1) ?? id;
  const treeRoot = rootOf(current.id);
  const ancestors = chainOf(current.id);
  const descendants: Note[] = [];
  const siblings: Note[] = [];
  const rest: Note[] = [];
  const outside: Note[] = [];
  for (const note of ordered) {
    if (note.id === current.id) continue;
    if (rootOf(note.id) !== treeRoot) outside.push(note);
    else if (chainOf(note.id).includes(current.id)) descendants.push(note);
    else if (note.parent_id === current.parent_id) siblings.push(note);
    else if (!ancestors.includes(note.id)) rest.push(note);
  }
  const ancestorNotes = ancestors.flatMap((id) => index.byId.get(id) ?? []);
  return { own: [...descendants, ...siblings, ...ancestorNotes, ...rest].map(rowOf), outside: outside.map(rowOf) };
}

export type RelScope = "tree" | "global";

export interface RelPickerView {
  global: boolean;
  rows: readonly RelPickerRow[];
  outside: number;
}

/** The rows a scope and a search show, and how many matching rows lie outside the own tree. */
export function relPickerRows(lists: { own: readonly RelPickerRow[]; outside: readonly RelPickerRow[] }, scope: RelScope, search: string): RelPickerView {
  const wanted = search.trim().toLowerCase();
  // Without an own tree there is nothing narrower to show.
  const global = scope === "global" || lists.own.length === 0;
  if (wanted === "") return { global, rows: !global ? lists.own : lists.own.length === 0 ? lists.outside : [...lists.own, ...lists.outside], outside: global ? 0 : lists.outside.length };
  const matches = (row: RelPickerRow) => row.searched.some((title) => title.includes(wanted));
  const rows: RelPickerRow[] = [];
  for (const row of lists.own) if (matches(row)) rows.push(row);
  let outside = 0;
  for (const row of lists.outside) {
    if (!matches(row)) continue;
    if (global) rows.push(row);
    else outside += 1;
  }
  return { global, rows, outside };
}
