// The mention picker's rows: the entries of the current note's own chain of ancestors, or of the
// whole vault once widened, that match the search, grouped by note in the order each note first
// occurs; and how many matching entries lie outside the chain.
import type { RefEntry } from "../../../notes/entryIndex";

export type EntryScope = "ancestors" | "global";

export interface EntryGroup {
  noteId: string;
  /** The note's title, "" when the breadcrumb is empty. */
  title: string;
  /** The note's ancestors' titles joined with " › ", "" for a root. */
  path: string;
  entries: RefEntry[];
}

export interface EntryPickerRows {
  groups: EntryGroup[];
  /** The rows in display order, as the arrows walk them. */
  rows: RefEntry[];
  outside: number;
}

export function entryPickerRows(entries: readonly RefEntry[], chain: ReadonlySet<string>, scope: EntryScope, search: string): EntryPickerRows {
  const wanted = search.trim().toLowerCase();
  const matches = (entry: RefEntry) =>
    wanted === "" || entry.alias.toLowerCase().includes(wanted) || entry.name.toLowerCase().includes(wanted);
  const shown = entries.filter((entry) => matches(entry) && (scope === "global" || chain.has(entry.noteId)));
  const byNote = new Map<string, EntryGroup>();
  for (const entry of shown) {
    let group = byNote.get(entry.noteId);
    if (!group) {
      const crumbs = entry.breadcrumb;
      group = { noteId: entry.noteId, title: crumbs.at(-1) ?? "", path: crumbs.slice(0, -1).join(" › "), entries: [] };
      byNote.set(entry.noteId, group);
    }
    group.entries.push(entry);
  }
  const groups = [...byNote.values()];
  const outside = scope === "global" ? 0 : entries.filter((entry) => !chain.has(entry.noteId) && matches(entry)).length;
  return { groups, rows: groups.flatMap((group) => group.entries), outside };
}

/** A row can be picked only when its entry has an alias to mention. */
export const isMentionable = (entry: RefEntry) => entry.alias !== "";
