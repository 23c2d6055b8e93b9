// Where a note's Markdown can be cut into pieces that, read one after the other, give the
// blocks the whole text gives, so that a big note is read piece by piece. A cut goes before a
// line at the left margin:
// - after a blank line, when that line starts no list item: every block before it has ended
//   (a list item goes on only with indented lines, a quote only with a marker line), unless a
//   fenced code block, a math block or a raw HTML block that runs over blank lines is still open;
// - between two items of a bullet list written without a blank line between them: the second
//   piece opens with the rest of the list, whose items the reader puts back into the list.
// Anything this scanner cannot tell for sure (an indented fence while a list or quote may be
// open, a math fence with text after it) ends the cutting; a note that defines links or
// footnotes is never cut, since a definition anywhere changes how the whole text reads.

export interface MarkdownChunk {
  text: string;
  /** The piece opens with items of the bullet list the piece before it ends with. */
  continuesList: boolean;
}

interface Fence {
  marker: string;
  length: number;
}

const blank = /^[ \t]*\r?$/;
const codeFence = /^( {0,3})(`{3,}|~{3,})(.*)$/;
const mathFence = /^( {0,3})(\${2,})(.*)$/;
const closingSpace = /^[ \t]*\r?$/;
const thematicBreak = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*\r?$/;
const bulletItem = /^([-*+])[ \t]+\S/;
const orderedItem = /^\d{1,9}[.)][ \t]+\S/;
// An item marker with nothing after it: an empty item, or under text a heading's underline.
const bareMarker = /^(?:[-*+]|\d{1,9}[.)])[ \t]*\r?$/;
const indentedItem = /^( {1,3})(?:[-*+]|\d{1,9}[.)])[ \t]+\S/;
// The marker of an item at the margin and the blanks after it, which set where its text starts.
const itemMarker = /^([-*+]|\d{1,9}[.)])([ \t]+)/;
// The raw HTML blocks that a blank line does not end, with what ends them.
const htmlBlocks: [RegExp, RegExp][] = [
  [/^( {0,3})<(?:script|pre|style|textarea)(?=[\s>]|$)/i, /<\/(?:script|pre|style|textarea)>/i],
  [/^( {0,3})<!--/, /-->/],
  [/^( {0,3})<\?/, /\?>/],
  [/^( {0,3})<!\[CDATA\[/, /\]\]>/],
  [/^( {0,3})<![A-Za-z]/, />/],
];
const tagLine = /^ {0,3}</;
const indentedCode = /^(?: {4}| {0,3}\t)/;
// A fence indented past a margin item's text, which may open inside a nested item.
const deepFence = /^[ \t]+(?:`{3,}|~{3,}|\${2,})/;
const definition = /\]:/;

/** Cuts the text into pieces of at least `first` characters for the first and `rest` for the
 * others (the last may be shorter); a text that cannot be cut is one piece. */
export function markdownChunks(markdown: string, first: number, rest: number): MarkdownChunk[] {
  if (definition.test(markdown)) return [{ text: markdown, continuesList: false }];
  const chunks: MarkdownChunk[] = [];
  let start = 0;
  let continues = false;
  const cut = (at: number, continuesList: boolean) => {
    if (at - start < (chunks.length === 0 ? first : rest) || !/\S/.test(markdown.slice(start, at))) return;
    chunks.push({ text: markdown.slice(start, at), continuesList: continues });
    start = at;
    continues = continuesList;
  };

  let fence: Fence | null = null;
  let math: Fence | null = null;
  let htmlEnd: RegExp | null = null;
  // The bullet of the list the last line at the margin belongs to; "ordered" for an ordered
  // list and "unsure" when a line at the margin may belong to a list or follow it.
  let list: string | null = null;
  // A list or quote may be open, so an indented line may lie inside it.
  let container = false;
  // A line opened with a tag: it may open raw HTML that the next blank line ends, in which a
  // fence or an item is text.
  let rawHtml = false;
  // The column where the text of the last item at the margin starts: a line indented less starts
  // no item nested in it. A tab after the marker leaves it unknown.
  let itemContent = 0;
  let previousBlank = true;
  // The last line that was not blank was indented as code: the reader takes the blank lines
  // after indented code with it, and reads what follows as if it came straight after.
  let afterIndented = false;
  let offset = 0;
  for (const line of markdown.split("\n")) {
    const at = offset;
    offset += line.length + 1;
    if (fence) {
      const match = codeFence.exec(line);
      if (match && match[2]!.startsWith(fence.marker) && match[2]!.length >= fence.length && closingSpace.test(match[3]!)) fence = null;
      continue;
    }
    if (math) {
      const match = mathFence.exec(line);
      if (match && match[2]!.length >= math.length && closingSpace.test(match[3]!)) math = null;
      continue;
    }
    if (htmlEnd) {
      if (htmlEnd.test(line)) htmlEnd = null;
      continue;
    }
    if (blank.test(line)) {
      previousBlank = true;
      rawHtml = false;
      continue;
    }
    const atMargin = line[0] !== " " && line[0] !== "\t";
    const wasBlank = previousBlank;
    // A cut after blank lines only where they follow no indented code.
    const settled = wasBlank && !afterIndented;
    previousBlank = false;
    afterIndented = indentedCode.test(line);

    const opened = openedLeaf(line);
    if (opened) {
      // Indented, it may lie inside a list item; after text, a math fence may be text.
      if ((!atMargin && container) || rawHtml || opened === "unsure" || (opened.kind === "math" && !wasBlank)) break;
      if (atMargin && settled) cut(at, false);
      if (atMargin || !container) {
        list = null;
        container = false;
      }
      if (opened.kind === "html") htmlEnd = opened.end;
      else if (opened.kind === "fence") fence = opened.fence;
      else math = opened.fence;
      continue;
    }
    if (tagLine.test(line)) rawHtml = true;
    if (!atMargin) {
      if (container && deepFence.test(line)) break;
      // An item indented by one to three blanks, outside a list or short of the item's text, is
      // no nested item: it opens or goes on a list at the margin, which this scanner cannot follow.
      const item = indentedItem.exec(line);
      if (item && (list === null || item[1]!.length < itemContent)) {
        list = "unsure";
        container = true;
      }
      continue;
    }

    if (bareMarker.test(line)) break;
    const bullet = thematicBreak.test(line) ? null : (bulletItem.exec(line)?.[1] ?? null);
    const ordered = bullet === null && orderedItem.test(line);
    if (bullet !== null || ordered) {
      const kind = rawHtml ? "unsure" : (bullet ?? "ordered");
      const [, marker, blanks] = itemMarker.exec(line)!;
      itemContent = blanks!.includes("\t") ? Infinity : marker!.length + (blanks!.length > 4 ? 1 : blanks!.length);
      if (settled && list === null) cut(at, false);
      else if (!wasBlank && !rawHtml && bullet !== null && list === bullet) cut(at, true);
      if (list !== "unsure") list = kind;
      container = true;
      continue;
    }
    if (wasBlank) {
      if (settled) cut(at, false);
      list = null;
      container = false;
    } else if (list !== null) {
      // Text under an item may go on with it or follow the list.
      list = "unsure";
    }
    if (line.startsWith(">")) container = true;
  }
  chunks.push({ text: markdown.slice(start), continuesList: continues });
  return chunks;
}

type Leaf = { kind: "fence" | "math"; fence: Fence } | { kind: "html"; end: RegExp };

// What every such block's first line starts with.
const leafStart = /^ {0,3}[`~$<]/;

/** The block that a blank line does not end, when this line opens one that stays open. */
function openedLeaf(line: string): Leaf | "unsure" | null {
  if (!leafStart.test(line)) return null;
  const code = codeFence.exec(line);
  if (code && !(code[2]![0] === "`" && code[3]!.includes("`"))) return { kind: "fence", fence: { marker: code[2]![0]!, length: code[2]!.length } };
  const math = mathFence.exec(line);
  if (math) return math[3]!.includes("$") ? "unsure" : { kind: "math", fence: { marker: "$", length: math[2]!.length } };
  for (const [opening, end] of htmlBlocks) {
    const match = opening.exec(line);
    if (match) return end.test(line.slice(match[0].length)) ? null : { kind: "html", end };
  }
  return null;
}
