// The preview tree as the rows it shows, in order; the dialog draws the stretch of them that its
// scrolled view holds.
import type { ImportTreeNode } from "../api/commands/importExport";

export interface ShownRow {
  node: ImportTreeNode;
  depth: number;
}

/** Every shown row in tree order: a visible node, then the rows of its children while it is open. */
export function shownRows(
  roots: readonly ImportTreeNode[],
  isExpanded: (key: number) => boolean,
  isVisible: (key: number) => boolean,
): ShownRow[] {
  const rows: ShownRow[] = [];
  // A stack instead of recursion: a deep folder must not exhaust the call stack.
  const stack: ShownRow[] = roots.map((node) => ({ node, depth: 0 })).reverse();
  while (stack.length > 0) {
    const row = stack.pop()!;
    if (!isVisible(row.node.key)) continue;
    rows.push(row);
    if (!isExpanded(row.node.key)) continue;
    for (let i = row.node.children.length - 1; i >= 0; i -= 1) stack.push({ node: row.node.children[i]!, depth: row.depth + 1 });
  }
  return rows;
}
