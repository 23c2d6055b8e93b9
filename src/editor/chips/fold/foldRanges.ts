// The foldable parts of a document: every heading whose section holds a block, and every list
// item with a sub-list in a top-level list. Keys depend on texts only, so a fold survives edits
// elsewhere and moves of its section; the n-th repeat of a key carries "#n".
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { nestedList } from "../value/listTotals";

export interface FoldRange {
  key: string;
  kind: "heading" | "list-item";
  /** The position the arrow stands beside. */
  arrowPos: number;
  hideRanges: [number, number][];
}

const isList = (node: ProseNode) => node.type.name === "bullet_list" || node.type.name === "ordered_list";

/** Trimmed, every run of white space one blank; chips are atoms and give no text. */
const normalised = (text: string) => text.trim().replace(/\s+/g, " ");

/** An item's text: its first child's when that is a paragraph, else empty. */
export function itemText(item: ProseNode): string {
  const first = item.firstChild;
  return first && first.type.name === "paragraph" ? normalised(first.textContent) : "";
}

function listFolds(list: ProseNode, listPos: number, prefix: string, path: string[], out: FoldRange[]): void {
  list.forEach((item, offset) => {
    const sub = nestedList(item);
    if (!sub) return;
    const itemPos = listPos + 1 + offset;
    let subPos = itemPos + 1;
    for (let index = 0; item.child(index) !== sub; index += 1) subPos += item.child(index).nodeSize;
    const itemPath = [...path, itemText(item)];
    out.push({
      key: `${prefix}#${itemPath.join("/")}`,
      kind: "list-item",
      arrowPos: item.firstChild?.type.name === "paragraph" ? itemPos + 2 : itemPos + 1,
      hideRanges: [[subPos, subPos + sub.nodeSize]],
    });
    listFolds(sub, subPos, prefix, itemPath, out);
  });
}

/** Every fold range of the document, in document order, with repeated keys numbered. */
export function foldRanges(doc: ProseNode): FoldRange[] {
  const blocks: { node: ProseNode; pos: number }[] = [];
  doc.forEach((node, pos) => blocks.push({ node, pos }));
  const out: FoldRange[] = [];
  const chain: { level: number; text: string }[] = [];
  const headingPath = () => chain.map(({ level, text }) => `${level}:${text}`).join("/");
  blocks.forEach(({ node, pos }, index) => {
    if (node.type.name === "heading") {
      const level = Number(node.attrs.level);
      while (chain.length > 0 && chain.at(-1)!.level >= level) chain.pop();
      chain.push({ level, text: normalised(node.textContent) });
      const hideRanges: [number, number][] = [];
      for (let at = index + 1; at < blocks.length; at += 1) {
        const next = blocks[at]!;
        if (next.node.type.name === "heading" && Number(next.node.attrs.level) <= level) break;
        hideRanges.push([next.pos, next.pos + next.node.nodeSize]);
      }
      if (hideRanges.length > 0) out.push({ key: `h/${headingPath()}`, kind: "heading", arrowPos: pos + 1, hideRanges });
    } else if (isList(node)) {
      listFolds(node, pos, `li/h:${headingPath()}`, [], out);
    }
  });
  const seen = new Map<string, number>();
  for (const fold of out) {
    const count = (seen.get(fold.key) ?? 0) + 1;
    seen.set(fold.key, count);
    if (count > 1) fold.key = `${fold.key}#${count}`;
  }
  return out;
}
