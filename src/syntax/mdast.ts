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
  /** A chip's marker as it stood in the text, kept by the editor's readers. */
  markerText?: string;
}

/**
 * A node's plain text, escapes resolved as the parser left them, hard line breaks as "\n", and
 * chips the editor already read as their markers.
 */
export function plainText(node: MdNode): string {
  if (typeof node.markerText === "string") return node.markerText;
  if (node.type === "break") return "\n";
  if (node.type === "image") return node.alt ?? "";
  if (typeof node.value === "string") return node.value;
  return (node.children ?? []).map(plainText).join("");
}
