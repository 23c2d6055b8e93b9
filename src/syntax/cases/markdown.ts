// Stored text parsed as the rich editor and the entry index parse it (CommonMark with GFM), for
// the tests of the readers that take a Markdown tree.
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import { unified } from "unified";
import type { MdNode } from "../mdast";

const parser = unified().use(remarkParse).use(remarkGfm);

/** The top-level blocks of a note's text. */
export function topLevelBlocks(text: string): MdNode[] {
  return (parser.runSync(parser.parse(text)) as MdNode).children ?? [];
}

/** Every text node's value, in document order (code, HTML and image descriptions are no text nodes). */
export function textNodes(text: string): string[] {
  const out: string[] = [];
  const walk = (node: MdNode) => {
    if (node.type === "text") out.push(node.value ?? "");
    node.children?.forEach(walk);
  };
  topLevelBlocks(text).forEach(walk);
  return out;
}
