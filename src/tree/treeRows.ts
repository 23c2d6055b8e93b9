// The rows the sidebar shows, in order: the tree walked depth first into every expanded row, each
// row with its depth and the leaf colour it would inherit. One flat list keeps a re-render to the
// rows that changed, also with thousands of notes open.
import { effectiveLeafColor } from "./leafColor";
import type { TreeNode } from "../notes/noteTree";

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
  const shown = (node: TreeNode) => options.visibleIds === null || options.visibleIds.has(node.id);
  const walk = (nodes: readonly TreeNode[], depth: number, inherited: string | null) => {
    for (const node of nodes) {
      if (!shown(node)) continue;
      const hasChildren = node.children.some(shown);
      const expanded = hasChildren && options.isExpanded(node.id);
      rows.push({ node, depth, inheritedLeafColor: inherited, hasChildren, expanded });
      if (expanded) walk(node.children, depth + 1, effectiveLeafColor(node.leaf_color, inherited));
    }
  };
  walk(roots, 0, null);
  return rows;
}
