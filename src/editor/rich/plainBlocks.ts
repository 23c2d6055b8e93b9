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

const point = (line: number, column: number, offset: number): Point => ({ line, column, offset });

/** Where a one-line run of plain words stands: its row (1-based), column and offset. */
function span(row: number, column: number, offset: number, length: number): Position {
  return { start: point(row, column, offset), end: point(row, column + length, offset + length) };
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
function plainList(rows: string[]): List | null {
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
  let at = 0;
  const list = (level: number): List => {
    const children: ListItem[] = [];
    while (at < items.length && items[at]!.depth === level) {
      const item = items[at]!;
      const row = at + 1;
      const column = 2 * level + 1;
      const skip = item.checked === null ? 2 : 6;
      const paragraph = textParagraph(item.text, span(row, column + skip, item.offset + 2 * level + skip, item.text.length));
      at += 1;
      const content: BlockContent[] = [paragraph];
      if (at < items.length && items[at]!.depth > level) content.push(list(level + 1));
      children.push({
        type: "listItem",
        spread: false,
        checked: item.checked,
        children: content,
        position: { start: point(row, column, item.offset + 2 * level), end: content.at(-1)!.position!.end },
      });
    }
    const position = { start: children[0]!.position!.start, end: children.at(-1)!.position!.end };
    return { type: "list", ordered: false, start: null, spread: false, children, position };
  };
  return list(0);
}

/** A fenced code block of backticks whose every line is its content, closed by its own fence. */
function plainCode(rows: string[]): RootContent | null {
  const open = fenceOpen.exec(rows[0]!);
  if (!open || rows.length < 2 || rows.at(-1) !== "```" || rows.slice(1, -1).some((row) => fenceLike.test(row))) return null;
  const last = rows.at(-1)!;
  const length = rows.reduce((sum, row) => sum + row.length + 1, 0) - 1;
  return {
    type: "code",
    lang: open[1] === "" ? null : open[1]!,
    meta: null,
    value: rows.slice(1, -1).join("\n"),
    position: { start: point(1, 1, 0), end: point(rows.length, last.length + 1, length) },
  };
}

/** One block of the kinds above as its syntax tree node, or null. */
function plainBlock(markdown: string, markers: readonly MarkerReading<unknown>[]): RootContent | null {
  const rows = blockLines(markdown);
  if (!rows) return null;
  const first = rows[0]!;
  if (first.startsWith("- ")) return plainList(rows);
  if (first.startsWith("```")) return plainCode(rows);
  if (rows.length !== 1 || autolink.test(first)) return null;
  const heading = headingLine.exec(first);
  if (heading) {
    const depth = heading[1]!.length as 1 | 2 | 3 | 4 | 5 | 6;
    const text = heading[2]!;
    return { type: "heading", depth, children: [{ type: "text", value: text, position: span(1, depth + 2, depth + 1, text.length) }], position: span(1, 1, 0, first.length) };
  }
  const quote = quoteLine.exec(first);
  if (quote) return { type: "blockquote", children: [textParagraph(quote[1]!, span(1, 3, 2, quote[1]!.length))], position: span(1, 1, 0, first.length) };
  return plainParagraph(first, markers);
}

/** Moves every position in the tree down by `lines` lines and on by `offset` characters; a
 * point that two nodes share is moved once. */
function shift(node: { position?: Position; children?: unknown[] }, lines: number, offset: number, moved = new Set<Point>()): void {
  for (const at of node.position ? [node.position.start, node.position.end] : []) {
    if (moved.has(at)) continue;
    moved.add(at);
    at.line += lines;
    if (at.offset !== undefined) at.offset += offset;
  }
  for (const child of node.children ?? []) shift(child as typeof node, lines, offset, moved);
}

/** The text's syntax tree, the quick blocks made here and the rest read by `tokenise`, which
 * reads the markers of `markers`; `made` sees each quick block with its text before it is placed. */
export function readPlainBlocks(
  markdown: string,
  tokenise: (markdown: string) => Root,
  markers: readonly MarkerReading<unknown>[] = [],
  made: (block: RootContent, text: string) => void = () => {},
): Root {
  const pieces = markdownChunks(markdown, 0, 0);
  if (pieces.length === 1) {
    const block = plainBlock(markdown, markers);
    if (!block) return tokenise(markdown);
  }
  const children: RootContent[] = [];
  let line = 0;
  let offset = 0;
  // The run of pieces for the tokeniser, from `runStart` on.
  let runStart: { line: number; offset: number; continuesList: boolean } | null = null;
  const place = (nodes: RootContent[], at: { line: number; offset: number }, continuesList: boolean) => {
    for (const node of nodes) shift(node, at.line, at.offset);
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
    place(tokenise(markdown.slice(runStart.offset, end)).children, runStart, runStart.continuesList);
    runStart = null;
  };
  for (const piece of pieces) {
    const block = plainBlock(piece.text, markers);
    if (block) {
      made(block, piece.text);
      flush(offset);
      place([block], { line, offset }, piece.continuesList);
    } else runStart ??= { line, offset, continuesList: piece.continuesList };
    offset += piece.text.length;
    line += piece.text.split("\n").length - 1;
  }
  flush(markdown.length);
  const rows = markdown.split("\n");
  const end = point(rows.length, rows.at(-1)!.length + 1, markdown.length);
  return { type: "root", children, position: { start: point(1, 1, 0), end } };
}
