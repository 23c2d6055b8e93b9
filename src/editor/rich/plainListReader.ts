// A quicker reader for the commonest big note, a long nested list of plain items: every line a
// "-" item, indented two spaces per level and at most one level deeper than the line before,
// its text plain words (letters, digits, blanks and a few marks that start no Markdown). Such a
// text gives the same syntax tree as the Markdown tokeniser, which takes most of a big list's
// reading time; anything else is left to the tokeniser.
import type { List, ListItem, Paragraph, Root } from "mdast";

type Point = NonNullable<Root["position"]>["start"];

const itemLine = /^((?: {2})*)- (\p{L}[\p{L}\p{N} ,.;'"()?-]*)$/u;
// Plain words that the GFM preset still reads as a link, "www." and what follows.
const autolink = /www\./i;

interface Line {
  depth: number;
  text: string;
  /** Offset of the line's start in the whole text. */
  offset: number;
}

const point = (line: number, column: number, offset: number): Point => ({ line, column, offset });

/** The syntax tree of a plain nested list, or null when the text is anything else. */
export function readPlainList(markdown: string): Root | null {
  // Most texts fail at once, before being cut into lines.
  if (!markdown.startsWith("- ")) return null;
  const rows = markdown.split("\n");
  const lastRow = rows.length;
  // One line break may end the text.
  if (rows.at(-1) === "") rows.pop();
  if (rows.length === 0) return null;
  const lines: Line[] = [];
  let offset = 0;
  let depth = -1;
  for (const row of rows) {
    const match = itemLine.exec(row);
    if (!match || row.endsWith(" ") || autolink.test(row)) return null;
    const next = match[1]!.length / 2;
    if (next > depth + 1) return null;
    depth = next;
    lines.push({ depth, text: match[2]!, offset });
    offset += row.length + 1;
  }

  let at = 0;
  // The list of the items at `level` from line `at` on, with their sub-lists.
  const list = (level: number): List => {
    const items: ListItem[] = [];
    while (at < lines.length && lines[at]!.depth === level) {
      const line = lines[at]!;
      const row = at + 1;
      const column = 2 * level + 1;
      const textOffset = line.offset + 2 * level + 2;
      const textStart = point(row, column + 2, textOffset);
      const textEnd = point(row, column + 2 + line.text.length, textOffset + line.text.length);
      const paragraph: Paragraph = {
        type: "paragraph",
        children: [{ type: "text", value: line.text, position: { start: textStart, end: textEnd } }],
        position: { start: textStart, end: textEnd },
      };
      at += 1;
      const children: ListItem["children"] = [paragraph];
      if (at < lines.length && lines[at]!.depth > level) children.push(list(level + 1));
      const item: ListItem = {
        type: "listItem",
        spread: false,
        checked: null,
        children,
        position: { start: point(row, column, line.offset + 2 * level), end: children.at(-1)!.position!.end },
      };
      items.push(item);
    }
    return {
      type: "list",
      ordered: false,
      start: null,
      spread: false,
      children: items,
      position: { start: items[0]!.position!.start, end: items.at(-1)!.position!.end },
    };
  };
  const top = list(0);
  const end = point(lastRow, markdown.length - markdown.lastIndexOf("\n"), markdown.length);
  return { type: "root", children: [top], position: { start: point(1, 1, 0), end } };
}
