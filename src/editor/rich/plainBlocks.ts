// A quicker Markdown reader for the commonest blocks of a big note: a nested list of plain items
// (task boxes allowed), a heading, a one-line quote of plain words, a fenced code block, a
// one-line paragraph of the kinds plainParagraph.ts reads. The text is cut where a cut changes
// no block (markdownChunks.ts); each of these blocks is made straight into the syntax tree the
// Markdown tokeniser would give, and every run of other blocks goes to the tokeniser in one call.
// Plain words are letters, digits, blanks and a few marks that start no Markdown; anything else
// is left to the tokeniser.
import type { BlockContent, List, ListItem, Paragraph, Root, RootContent } from "mdast";
import type { MarkerReading } from "../chips/markerSyntax";
import { markdownChunks } from "./markdownChunks";
import { plainParagraph } from "./plainParagraph";

type Point = NonNullable<Root["position"]>["start"];
type Position = NonNullable<Root["position"]>;

const plain = String.raw`\p{L}[\p{L}\p{N} ,.;'"()?-]*`;
const itemLine = new RegExp(String.raw`^((?: {2})*)- (?:\[([ xX])\] )?(${plain})$`, "u");
const headingLine = new RegExp(String.raw`^(#{1,6}) (${plain})$`, "u");
const quoteLine = new RegExp(String.raw`^> (${plain})$`, "u");
const fenceOpen = /^```([A-Za-z0-9_+-]*)$/;
const fenceLike = /^ {0,3}(?:`{3,}|~{3,})/;
// Plain words that the GFM preset still reads as a link, "www." and what follows.
const autolink = /www\./i;

/** The lines and characters of the text before a block. */
export interface Place {
  line: number;
  offset: number;
}

const textStart: Place = { line: 0, offset: 0 };

/** A point of a block that starts at `at`, by its row in the block (1-based), column and offset in it. */
const point = (at: Place, row: number, column: number, offset: number): Point => ({ line: at.line + row, column, offset: at.offset + offset });

/** Where a one-line run of plain words stands in a block that starts at `at`. */
function span(at: Place, row: number, column: number, offset: number, length: number): Position {
  return { start: point(at, row, column, offset), end: point(at, row, column + length, offset + length) };
}

/** The block's lines, without the blank lines that end the text; null when one holds a CR or
 * blanks (the tokeniser's business). */
function blockLines(markdown: string): string[] | null {
  if (markdown.includes("\r")) return null;
  const rows = markdown.split("\n");
  while (rows.at(-1) === "") rows.pop();
  return rows.length > 0 && !rows.some((row) => row === "" || row.endsWith(" ")) ? rows : null;
}

function textParagraph(text: string, position: Position): Paragraph {
  return { type: "paragraph", children: [{ type: "text", value: text, position }], position };
}

interface Item {
  depth: number;
  checked: boolean | null;
  text: string;
  /** Offset of the line's start. */
  offset: number;
}

/** A nested list of plain "-" items, two spaces a level, each at most one level deeper than the last. */
function plainList(rows: string[], at: Place): List | null {
  const items: Item[] = [];
  let offset = 0;
  let depth = -1;
  for (const row of rows) {
    const match = itemLine.exec(row);
    if (!match || autolink.test(row)) return null;
    const next = match[1]!.length / 2;
    if (next > depth + 1) return null;
    depth = next;
    const box = match[2];
    items.push({ depth, checked: box === undefined ? null : box !== " ", text: match[3]!, offset });
    offset += row.length + 1;
  }
  let next = 0;
  const list = (level: number): List => {
    const children: ListItem[] = [];
    while (next < items.length && items[next]!.depth === level) {
      const item = items[next]!;
      const row = next + 1;
      const column = 2 * level + 1;
      const skip = item.checked === null ? 2 : 6;
      const paragraph = textParagraph(item.text, span(at, row, column + skip, item.offset + 2 * level + skip, item.text.length));
      next += 1;
      const content: BlockContent[] = [paragraph];
      if (next < items.length && items[next]!.depth > level) content.push(list(level + 1));
      children.push({
        type: "listItem",
        spread: false,
        checked: item.checked,
        children: content,
        position: { start: point(at, row, column, item.offset + 2 * level), end: content.at(-1)!.position!.end },
      });
    }
    const position = { start: children[0]!.position!.start, end: children.at(-1)!.position!.end };
    return { type: "list", ordered: false, start: null, spread: false, children, position };
  };
  return list(0);
}

/** A fenced code block of backticks whose every line is its content, closed by its own fence. */
function plainCode(rows: string[], at: Place): RootContent | null {
  const open = fenceOpen.exec(rows[0]!);
  if (!open || rows.length < 2 || rows.at(-1) !== "```" || rows.slice(1, -1).some((row) => fenceLike.test(row))) return null;
  const last = rows.at(-1)!;
  const length = rows.reduce((sum, row) => sum + row.length + 1, 0) - 1;
  return {
    type: "code",
    lang: open[1] === "" ? null : open[1]!,
    meta: null,
    value: rows.slice(1, -1).join("\n"),
    position: { start: point(at, 1, 1, 0), end: point(at, rows.length, last.length + 1, length) },
  };
}

/** One block of the kinds above, starting at `at`, as its syntax tree node, or null. */
function plainBlock(markdown: string, markers: readonly MarkerReading<unknown>[], at: Place): RootContent | null {
  const rows = blockLines(markdown);
  if (!rows) return null;
  const first = rows[0]!;
  if (first.startsWith("- ")) return plainList(rows, at);
  if (first.startsWith("```")) return plainCode(rows, at);
  if (rows.length !== 1 || autolink.test(first)) return null;
  const heading = headingLine.exec(first);
  if (heading) {
    const depth = heading[1]!.length as 1 | 2 | 3 | 4 | 5 | 6;
    const text = heading[2]!;
    return { type: "heading", depth, children: [{ type: "text", value: text, position: span(at, 1, depth + 2, depth + 1, text.length) }], position: span(at, 1, 1, 0, first.length) };
  }
  const quote = quoteLine.exec(first);
  if (quote) return { type: "blockquote", children: [textParagraph(quote[1]!, span(at, 1, 3, 2, quote[1]!.length))], position: span(at, 1, 1, 0, first.length) };
  return plainParagraph(first, markers, at);
}

/** Moves every position in the tokeniser's tree down by `lines` lines and on by `offset` characters. */
function shift(node: { position?: Position; children?: unknown[] }, lines: number, offset: number): void {
  for (const at of node.position ? [node.position.start, node.position.end] : []) {
    at.line += lines;
    if (at.offset !== undefined) at.offset += offset;
  }
  for (const child of node.children ?? []) shift(child as typeof node, lines, offset);
}

/** The text's syntax tree, the quick blocks made here and the rest read by `tokenise`, which
 * reads the markers of `markers`; `made` sees each quick block before it is placed. */
export function readPlainBlocks(
  markdown: string,
  tokenise: (markdown: string) => Root,
  markers: readonly MarkerReading<unknown>[] = [],
  made: (block: RootContent, markdown: string) => void = () => {},
): Root {
  const pieces = markdownChunks(markdown, 0, 0);
  if (pieces.length === 1) {
    const block = plainBlock(markdown, markers, textStart);
    if (!block) return tokenise(markdown);
  }
  const children: RootContent[] = [];
  let line = 0;
  let offset = 0;
  // The run of pieces for the tokeniser, from `runStart` on.
  let runStart: { line: number; offset: number; continuesList: boolean } | null = null;
  const place = (nodes: RootContent[], continuesList: boolean) => {
    const list = children.at(-1);
    const [head, ...rest] = nodes;
    if (continuesList && list?.type === "list" && head?.type === "list" && !head.ordered && !list.ordered) {
      list.children.push(...head.children);
      list.spread = list.spread === true || head.spread === true;
      list.position!.end = head.position!.end;
      children.push(...rest);
    } else children.push(...nodes);
  };
  const flush = (end: number) => {
    if (!runStart) return;
    const nodes = tokenise(markdown.slice(runStart.offset, end)).children;
    for (const node of nodes) shift(node, runStart.line, runStart.offset);
    place(nodes, runStart.continuesList);
    runStart = null;
  };
  for (const piece of pieces) {
    const block = plainBlock(piece.text, markers, { line, offset });
    if (block) {
      made(block, markdown);
      flush(offset);
      place([block], piece.continuesList);
    } else runStart ??= { line, offset, continuesList: piece.continuesList };
    offset += piece.text.length;
    line += piece.text.split("\n").length - 1;
  }
  flush(markdown.length);
  const rows = markdown.split("\n");
  const end = point(textStart, rows.length, rows.at(-1)!.length + 1, markdown.length);
  return { type: "root", children, position: { start: point(textStart, 1, 1, 0), end } };
}
