// The note's Markdown kept per top-level block, so that writing it after an edit costs the blocks
// the edit touched: ProseMirror keeps every block it did not change, so a block's Markdown is
// found again by the block itself. Blocks are written in segments: a run of adjacent lists is one
// segment, since the writer's bullet for a list depends on the list just before it (two bullet
// lists side by side would otherwise run together); every other block is a segment of its own,
// and segments are joined by one blank line, as the writer joins the blocks of a note. A long
// bullet list is kept in runs of its items, joined as the list joins its items.
import { Fragment, type Node as ProseNode } from "@milkdown/kit/prose/model";

const listTypes = new Set(["bullet_list", "ordered_list"]);

interface Written {
  nodes: readonly ProseNode[];
  text: string;
}

const isEmptyParagraph = (node: ProseNode | null) => node?.type.name === "paragraph" && node.content.size === 0;

function segments(doc: ProseNode): ProseNode[][] {
  const runs: ProseNode[][] = [];
  // The writer leaves out a last empty paragraph, the place where typing goes on.
  const end = isEmptyParagraph(doc.lastChild) ? doc.childCount - 1 : doc.childCount;
  doc.forEach((node, _offset, index) => {
    if (index >= end) return;
    const last = runs.at(-1);
    if (last && listTypes.has(node.type.name) && listTypes.has(last.at(-1)!.type.name)) last.push(node);
    else runs.push([node]);
  });
  return runs;
}

const sameNodes = (a: readonly ProseNode[], b: readonly ProseNode[]) => a.length === b.length && a.every((node, i) => node === b[i]);

// A bullet list as long as a note written as one list is kept in runs of its items. A run ends
// after an item whose mark (drawn once per item, so it stays while the item does) is zero, one
// item in sixteen, so an edit moves no run's borders but its own.
const runMarks = new WeakMap<ProseNode, number>();
let drawn = 0;
const endsRun = (item: ProseNode) => {
  // A multiplicative hash of a counter: spread like random draws, but the same on every run.
  if (!runMarks.has(item)) runMarks.set(item, Math.imul(++drawn, 0x9e3779b1) >>> 28);
  return runMarks.get(item) === 0;
};

/** The runs of a single bullet list's items, or null where the list must be written whole: the
 * writer picks the bullet from every item (one opening with a rule takes the other bullet). */
function itemRuns(nodes: readonly ProseNode[]): { list: ProseNode; runs: ProseNode[][] } | null {
  const list = nodes[0]!;
  if (nodes.length !== 1 || list.type.name !== "bullet_list" || list.childCount < 32) return null;
  const runs: ProseNode[][] = [[]];
  let plain = true;
  list.forEach((item) => {
    if (item.firstChild?.type.name === "hr") plain = false;
    runs.at(-1)!.push(item);
    if (endsRun(item)) runs.push([]);
  });
  if (runs.at(-1)!.length === 0) runs.pop();
  return plain ? { list, runs } : null;
}

export class BlockMarkdown {
  #written = new WeakMap<ProseNode, Written>();

  /** `serialize` writes a whole document as the editor does. */
  constructor(private readonly serialize: (doc: ProseNode) => string) {}

  /** The document's Markdown, equal to what `serialize` gives for it, writing only new segments. */
  write(doc: ProseNode): string {
    const texts: string[] = [];
    for (const nodes of segments(doc)) {
      const long = itemRuns(nodes);
      if (!long) {
        texts.push(this.#writeBlocks(doc, nodes, nodes));
        continue;
      }
      // The list's items are joined as its spread says: a blank line between them or none.
      const between = long.list.attrs.spread === true ? "\n\n" : long.list.attrs.spread === false ? "\n" : null;
      if (between === null) texts.push(this.#writeBlocks(doc, nodes, nodes));
      else texts.push(long.runs.map((items) => this.#writeBlocks(doc, items, [long.list.copy(Fragment.from(items))])).join(between));
    }
    const body = texts.join("\n\n");
    return body === "" ? "" : `${body}\n`;
  }

  /** The Markdown of `blocks` as a note of their own, kept under the nodes they were made of. */
  #writeBlocks(doc: ProseNode, key: readonly ProseNode[], blocks: ProseNode[]): string {
    const known = this.#written.get(key[0]!);
    if (known && sameNodes(known.nodes, key)) return known.text;
    // Followed by an empty paragraph, which the writer leaves out, so that an empty paragraph
    // of the segment is written as it is anywhere but at the end.
    const alone = doc.type.create(doc.attrs, [...blocks, doc.type.schema.nodes.paragraph!.create()]);
    const text = this.serialize(alone).replace(/\n$/, "");
    this.#written.set(key[0]!, { nodes: key, text });
    return text;
  }
}
