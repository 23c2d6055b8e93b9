// An empty list item at the end of a block is written as its marker alone, an empty quote as the
// "<br />" line Milkdown keeps an empty line with. In a tight list item the Markdown writer puts a
// blank line between such a block and a paragraph after it, lest the paragraph continue the
// block's last line; but no line continues an empty item (a line indented less than its content
// ends it) nor a "<br />" line (an HTML block), so the blank line only turns the item loose. There
// the two are written on consecutive lines, as the note held them.
import type { StringifyOptions } from "./leadingWhitespace";

type Join = NonNullable<StringifyOptions["join"]>[number];
type FlowNode = Parameters<Join>[0];

const CONTAINERS = new Set(["blockquote", "list", "listItem"]);
/** What the writer would space apart from a text it might continue. */
const CONTINUING = new Set(["paragraph", "definition", "heading"]);
const EMPTY_LINE = /^<br\s*\/?\s*>$/i;

/** The last block of `node`, delving into quotes, lists and items as the writer does. */
function lastBlock(node: FlowNode): FlowNode {
  let tail = node;
  while (CONTAINERS.has(tail.type) && "children" in tail && tail.children.length > 0) tail = tail.children.at(-1) as FlowNode;
  return tail;
}

const isEmptyLine = (node: FlowNode) =>
  (node.type === "listItem" && node.children.length === 0) ||
  (node.type === "paragraph" && node.children.length === 1 && node.children[0].type === "html" && EMPTY_LINE.test(node.children[0].value.trim()));

/** Joins a block that ends in an empty line to the paragraph after it inside a tight item. */
export const emptyLineBeforeText: Join = (left, right, parent) => {
  if (!("spread" in parent) || parent.spread !== false || !CONTAINERS.has(left.type) || !CONTINUING.has(right.type)) return undefined;
  return isEmptyLine(lastBlock(left)) ? 0 : undefined;
};
