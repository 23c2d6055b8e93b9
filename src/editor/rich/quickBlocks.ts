// The quick writer: the commonest blocks of a note written straight from the document, as the
// framework's writer with the rich view's rules writes them, for a big note's open costs the
// writer's calls: a heading, a paragraph, a quote of one paragraph, a fenced code block and a
// bullet list of items that each open with a paragraph (task boxes and nested bullet lists
// allowed). Their inline content is a line of the kinds quickPhrasing.ts writes. Any other
// block, or one of these holding anything else, is left to the writer (null).
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { quickPhrasing } from "./quickPhrasing";

const LANGUAGE = /^[A-Za-z0-9_+-]*$/;

function heading(node: ProseNode): string | null {
  const level = node.attrs.level as unknown;
  if (typeof level !== "number" || !Number.isInteger(level) || level < 1 || level > 6) return null;
  const line = quickPhrasing(node, { block: "heading", before: "# ", stack: ["headingAtx", "phrasing"] });
  return line === null ? null : `${"#".repeat(level)} ${line}`;
}

function paragraph(node: ProseNode, stack: readonly string[]): string | null {
  return quickPhrasing(node, { block: "paragraph", before: "\n", stack: [...stack, "paragraph", "phrasing"] });
}

function quote(node: ProseNode): string | null {
  const only = node.childCount === 1 ? node.firstChild! : null;
  const line = only?.type.name === "paragraph" ? paragraph(only, ["blockquote"]) : null;
  return line === null ? null : `> ${line}`;
}

function code(node: ProseNode): string | null {
  const language = (node.attrs.language as unknown) ?? "";
  // The writer takes the block's first text: its only one, as code holds no marks.
  const value = node.firstChild?.text ?? "";
  if (typeof language !== "string" || !LANGUAGE.test(language) || node.attrs.meta != null || node.childCount > 1 || value.includes("`")) return null;
  return `\`\`\`${language}\n${value === "" ? "" : `${value}\n`}\`\`\``;
}

/** The writer's join of a list's or an item's children: a blank line where it is spread. */
const joinOf = (node: ProseNode) => (node.attrs.spread === true ? "\n\n" : node.attrs.spread === false ? "\n" : null);

/** Indents every line after the first by two spaces, a blank one by none, as an item's content. */
const indentRest = (text: string) => text.replace(/\n(?!\n|$)/g, "\n  ");

function item(node: ProseNode, stack: readonly string[]): string | null {
  const checked = node.attrs.checked as unknown;
  const join = joinOf(node);
  const [opening, nested, ...rest] = node.children;
  // An item that opens with anything but words is where the list item rule acts.
  if (join === null || rest.length > 0 || opening?.type.name !== "paragraph" || opening.childCount === 0) return null;
  if (checked !== null && typeof checked !== "boolean") return null;
  const inside = [...stack, "listItem"];
  const line = paragraph(opening, inside);
  const box = checked === null ? "" : checked ? "[x] " : "[ ] ";
  const sublist = nested === undefined ? "" : nested.type.name === "bullet_list" ? list(nested, inside) : null;
  if (line === null || sublist === null) return null;
  return `* ${box}${indentRest(sublist === "" ? line : `${line}${join}${sublist}`)}`;
}

function list(node: ProseNode, stack: readonly string[]): string | null {
  const join = joinOf(node);
  if (join === null || node.childCount === 0) return null;
  const inside = [...stack, "list"];
  const items: string[] = [];
  for (const child of node.children) {
    const written = child.type.name === "list_item" ? item(child, inside) : null;
    if (written === null) return null;
    items.push(written);
  }
  return items.join(join);
}

/** The block's Markdown as the writer writes it alone in a note, or null where the writer must. */
export function quickBlock(node: ProseNode): string | null {
  switch (node.type.name) {
    case "heading":
      return heading(node);
    case "paragraph":
      return paragraph(node, []);
    case "blockquote":
      return quote(node);
    case "code_block":
      return code(node);
    case "bullet_list":
      return list(node, []);
    default:
      return null;
  }
}
