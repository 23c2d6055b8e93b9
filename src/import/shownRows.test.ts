import { describe, expect, it } from "vitest";
import type { ImportTreeNode } from "../api/commands/importExport";
import { shownRows } from "./shownRows";

const node = (key: number, children: ImportTreeNode[] = []): ImportTreeNode => ({
  key,
  title: `n${key}`,
  source: `n${key}.md`,
  hasContent: true,
  imageCount: 0,
  children,
});
// 1 ─ 2 ─ 3      5
//   └ 4
const roots = [node(1, [node(2, [node(3)]), node(4)]), node(5)];
const keys = (rows: { node: ImportTreeNode; depth: number }[]) => rows.map((row) => [row.node.key, row.depth]);

describe("the preview's shown rows", () => {
  it.each([
    ["all open", [1, 2], null, [[1, 0], [2, 1], [3, 2], [4, 1], [5, 0]]],
    ["a closed branch hides its children", [1], null, [[1, 0], [2, 1], [4, 1], [5, 0]]],
    ["a filter keeps the visible rows only", [1, 2], [1, 2, 3], [[1, 0], [2, 1], [3, 2]]],
  ])("%s", (_, open, visible, expected) => {
    const rows = shownRows(roots, (key) => open.includes(key), (key) => visible === null || visible.includes(key));
    expect(keys(rows)).toStrictEqual(expected);
  });

  it("walk a folder nested ten thousand deep", () => {
    let deep = node(10_000);
    for (let key = 9_999; key >= 1; key -= 1) deep = node(key, [deep]);
    expect(shownRows([deep], () => true, () => true)).toHaveLength(10_000);
  });
});
