// The part of a Markdown tree (mdast, as remark gives it) that the block readers look at, so
// that they take the rich editor's and the entry index's trees without depending on a parser.

export interface MdNode {
  type: string;
  value?: string;
  children?: MdNode[];
  depth?: number;
  url?: string;
  title?: string | null;
  alt?: string | null;
}

/** A node's plain text, escapes resolved as the parser left them, hard line breaks as "\n". */
export function plainText(node: MdNode): string {
  if (node.type === "break") return "\n";
  if (node.type === "image") return node.alt ?? "";
  if (typeof node.value === "string") return node.value;
  return (node.children ?? []).map(plainText).join("");
}
