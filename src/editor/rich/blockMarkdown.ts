// The note's Markdown kept per top-level block, so that writing it after an edit costs the blocks
// the edit touched: ProseMirror keeps every block it did not change, so a block's Markdown is
// found again by the block itself. Blocks are written in segments: a run of adjacent lists is one
// segment, since the writer's bullet for a list depends on the list just before it (two bullet
// lists side by side would otherwise run together); a run of link definitions is one too, since
// the writer keeps definitions written on consecutive lines together; every other block is a
// segment of its own, and segments are joined by one blank line, as the writer joins the blocks
// of a note. A long bullet list is kept in runs of its items, joined as the list joins its items.
import { Fragment, type Node as ProseNode } from "@milkdown/kit/prose/model";
import { withoutEmptyOpening } from "./listItemOpening";

const listTypes = new Set(["bullet_list", "ordered_list"]);
const definition = "link_definition";

/** Whether the writer joins the block to the one before it other than by a blank line. */
const runsOn = (before: ProseNode, node: ProseNode) =>
  (listTypes.has(node.type.name) && listTypes.has(before.type.name)) || (node.type.name === definition && before.type.name === definition);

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
    if (last && runsOn(last.at(-1)!, node)) last.push(node);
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
    if (withoutEmptyOpening(item).firstChild?.type.name === "hr") plain = false;
    runs.at(-1)!.push(item);
    if (endsRun(item)) runs.push([]);
  });
  if (runs.at(-1)!.length === 0) runs.pop();
  return plain ? { list, runs } : null;
}

/** A segment or run to write: the nodes its text is kept under and the blocks written for it. */
interface Part {
  key: readonly ProseNode[];
  blocks: ProseNode[];
}

// Stands between the parts written in one call; a text that holds it is written part by part.
const cut = "<!--tsl-block-cut-->";
// How many parts one call writes: the writer's cost grows faster than its document.
const partsAtOnce = 24;

export class BlockMarkdown {
  #written = new WeakMap<ProseNode, Written>();

  /** `serialize` writes a whole document as the editor does; `quick` writes a block alone as
   * `serialize` would, or answers null for a block only `serialize` writes. */
  constructor(
    private readonly serialize: (doc: ProseNode) => string,
    private readonly quick: (block: ProseNode) => string | null = () => null,
  ) {}

  /** The document's Markdown, equal to what `serialize` gives for it, writing only new segments. */
  write(doc: ProseNode): string {
    // Each entry is the parts of one segment and how they are joined.
    const planned: { parts: Part[]; between: string }[] = [];
    for (const nodes of segments(doc)) {
      const long = itemRuns(nodes);
      // The list's items are joined as its spread says: a blank line between them or none.
      const between = long?.list.attrs.spread === true ? "\n\n" : long?.list.attrs.spread === false ? "\n" : null;
      if (!long || between === null) planned.push({ parts: [{ key: nodes, blocks: nodes }], between: "" });
      else planned.push({ parts: long.runs.map((items) => ({ key: items, blocks: [long.list.copy(Fragment.from(items))] })), between });
    }
    const missing = planned.flatMap((segment) => segment.parts).filter((part) => this.#known(part) === null && !this.#writeQuick(part));
    for (let from = 0; from < missing.length; from += partsAtOnce) this.#writeNew(doc, missing.slice(from, from + partsAtOnce));
    const body = planned.map((segment) => segment.parts.map((part) => this.#known(part)!).join(segment.between)).join("\n\n");
    return body === "" ? "" : `${body}\n`;
  }

  /** Writes a part of one block that the quick writer takes; false when it does not. */
  #writeQuick(part: Part): boolean {
    const text = part.blocks.length === 1 ? this.quick(part.blocks[0]!) : null;
    if (text !== null) this.#written.set(part.key[0]!, { nodes: part.key, text });
    return text !== null;
  }

  #known(part: Part): string | null {
    const known = this.#written.get(part.key[0]!);
    return known && sameNodes(known.nodes, part.key) ? known.text : null;
  }

  /** Writes the parts as notes of their own, kept under the nodes they were made of. A part's
   * Markdown does not depend on the blocks around it but for a list beside a list, which one part
   * holds, so the parts are written in one call, a paragraph holding only the cut between them:
   * the writer's calls cost more than the blocks of a part. */
  #writeNew(doc: ProseNode, parts: Part[]): void {
    const { schema } = doc.type;
    const between = schema.nodes.paragraph!.create(null, schema.nodes.html!.create({ value: cut }));
    const blocks = parts.flatMap((part, index) => (index === 0 ? part.blocks : [between, ...part.blocks]));
    const texts = this.#serializeAlone(doc, blocks).split(`\n\n${cut}\n\n`);
    parts.forEach((part, index) => {
      const text = texts.length === parts.length ? texts[index]! : this.#serializeAlone(doc, part.blocks);
      this.#written.set(part.key[0]!, { nodes: part.key, text });
    });
  }

  #serializeAlone(doc: ProseNode, blocks: ProseNode[]): string {
    // Followed by an empty paragraph, which the writer leaves out, so that an empty paragraph
    // of the blocks is written as it is anywhere but at the end.
    const alone = doc.type.create(doc.attrs, [...blocks, doc.type.schema.nodes.paragraph!.create()]);
    return this.serialize(alone).replace(/\n$/, "");
  }
}
