// The note's Markdown kept per top-level block, so that writing it after an edit costs the blocks
// the edit touched: ProseMirror keeps every block it did not change, so a block's Markdown is
// found again by the block itself. Blocks are written in segments: a run of adjacent lists is one
// segment, since the writer's bullet for a list depends on the list just before it (two bullet
// lists side by side would otherwise run together); every other block is a segment of its own,
// and segments are joined by one blank line, as the writer joins the blocks of a note.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";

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

export class BlockMarkdown {
  #written = new WeakMap<ProseNode, Written>();

  /** `serialize` writes a whole document as the editor does. */
  constructor(private readonly serialize: (doc: ProseNode) => string) {}

  /** The document's Markdown, equal to what `serialize` gives for it, writing only new segments. */
  write(doc: ProseNode): string {
    const texts: string[] = [];
    for (const nodes of segments(doc)) {
      const known = this.#written.get(nodes[0]!);
      if (known && sameNodes(known.nodes, nodes)) {
        texts.push(known.text);
        continue;
      }
      // Followed by an empty paragraph, which the writer leaves out, so that an empty paragraph
      // of the segment is written as it is anywhere but at the end.
      const alone = doc.type.create(doc.attrs, [...nodes, doc.type.schema.nodes.paragraph!.create()]);
      const text = this.serialize(alone).replace(/\n$/, "");
      this.#written.set(nodes[0]!, { nodes, text });
      texts.push(text);
    }
    const body = texts.join("\n\n");
    return body === "" ? "" : `${body}\n`;
  }
}
