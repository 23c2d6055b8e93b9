// The rows the sidebar shows, in order: the tree walked depth first into every expanded row, each
// row with its depth and the leaf colour it would inherit. One flat list keeps a re-render to the
// rows that changed, also with thousands of notes open.
import { effectiveLeafColor } from "./leafColor";
import type { TreeNode } from "../notes/noteTree";
import type { SearchHit } from "../search/searchNotes";

export interface TreeRow {
  node: TreeNode;
  depth: number;
  inheritedLeafColor: string | null;
  /** The row has at least one child that is shown (and so a chevron). */
  hasChildren: boolean;
  expanded: boolean;
}

export interface RowOptions {
  isExpanded: (id: string) => boolean;
  /** While a search is active, only these rows are shown; null shows every row. */
  visibleIds: ReadonlySet<string> | null;
}

export function visibleRows(roots: readonly TreeNode[], options: RowOptions): TreeRow[] {
  const rows: TreeRow[] = [];
  const shown = (node: TreeNode) => options.visibleIds === null || options.visibleIds.has(node.note.id);
  const walk = (nodes: readonly TreeNode[], depth: number, inherited: string | null) => {
    for (const node of nodes) {
      if (!shown(node)) continue;
      const hasChildren = node.children.some(shown);
      const expanded = hasChildren && options.isExpanded(node.note.id);
      rows.push({ node, depth, inheritedLeafColor: inherited, hasChildren, expanded });
      if (expanded) walk(node.children, depth + 1, effectiveLeafColor(node.note.leaf_color, inherited));
    }
  };
  walk(roots, 0, null);
  return rows;
}

/** One line of the sidebar's list: a note's row, the toggle of its hits, or one of its hits. */
export type TreeLine =
  | { kind: "note"; key: string; row: TreeRow; hitCount: number }
  | { kind: "hits-toggle"; key: string; noteId: string; depth: number; count: number; open: boolean }
  | { kind: "hit"; key: string; noteId: string; depth: number; hit: SearchHit };

/**
 * The rows with each note's search hits below it, one line each, so that every line of the list
 * has the row's height: a single hit shows as it is; two or more behind a toggle line, listed
 * while the note's id is in `openIds`.
 */
export function linesWithHits(
  rows: readonly TreeRow[],
  hitsByNoteId: ReadonlyMap<string, readonly SearchHit[]> | null,
  openIds: ReadonlySet<string>,
): TreeLine[] {
  const lines: TreeLine[] = [];
  for (const row of rows) {
    const id = row.node.note.id;
    const hits = hitsByNoteId?.get(id) ?? [];
    lines.push({ kind: "note", key: id, row, hitCount: hits.length });
    const depth = row.depth + 1;
    const open = hits.length === 1 || openIds.has(id);
    if (hits.length > 1) lines.push({ kind: "hits-toggle", key: `${id}:hits`, noteId: id, depth, count: hits.length, open });
    if (open) hits.forEach((hit, at) => lines.push({ kind: "hit", key: `${id}:hit:${at}`, noteId: id, depth, hit }));
  }
  return lines;
}
