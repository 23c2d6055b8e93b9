// Where stored note text holds code, as a Markdown reader sees it, for the repairs that rewrite
// stored text and must leave code as it is: fenced blocks (closed by a run of the opening
// character at least as long), indented blocks (four columns past the list item that holds them,
// a tab reaching the next stop of four, where no paragraph goes on), and code spans, which may
// run over the lines of one paragraph. Where the reading is in doubt a line counts as code: a
// repair then leaves a marker as it was instead of changing code.

/** A stretch of the text, `from` included, `to` not. */
export interface TextRange {
  from: number;
  to: number;
}

const FENCE_OPEN = /^\s*(`{3,}|~{3,})/;
const BLANK = /^\s*$/;
const HEADING = /^ {0,3}#{1,6}(?:\s|$)/;
const THEMATIC_BREAK = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
const LIST_ITEM = /^([ \t]*)([-+*]|\d{1,9}[.)])([ \t]+|$)/;

// The column reached after the leading blanks of `text`, counting from `column`.
function columnAfterBlanks(text: string, column = 0): number {
  for (const c of text) {
    if (c === " ") column += 1;
    else if (c === "\t") column += 4 - (column % 4);
    else break;
  }
  return column;
}

// Where a list item's text starts: after its marker and one to four spaces (more make the text
// indented code of its own, so only one counts).
function listContentColumn(item: RegExpExecArray): number {
  const [, indent = "", marker = "", gap = ""] = item;
  const start = columnAfterBlanks(indent) + marker.length;
  const spaces = columnAfterBlanks(gap, start) - start;
  return start + (spaces === 0 || spaces > 4 ? 1 : spaces);
}

// A backtick is text when an odd number of backslashes stands before it.
function escapedAt(text: string, at: number): boolean {
  let slashes = 0;
  for (let i = at - 1; i >= 0 && text[i] === "\\"; i -= 1) slashes += 1;
  return slashes % 2 === 1;
}

/** The code spans of one paragraph: a run of backticks up to the next run of the same length. */
function codeSpans(text: string, stretch: TextRange, out: TextRange[]): void {
  const runs = /`+/g;
  runs.lastIndex = stretch.from;
  for (let run = runs.exec(text); run && run.index < stretch.to; run = runs.exec(text)) {
    let open = run.index;
    let length = run[0].length;
    if (escapedAt(text, open)) {
      open += 1;
      length -= 1;
      if (length === 0) continue;
    }
    const closers = /`+/g;
    closers.lastIndex = open + length;
    let close = closers.exec(text);
    while (close && close.index < stretch.to && close[0].length !== length) close = closers.exec(text);
    if (!close || close.index >= stretch.to) {
      runs.lastIndex = open + length;
      continue;
    }
    const end = close.index + length;
    out.push({ from: open, to: end });
    runs.lastIndex = end;
  }
}

/** The code of the text, in text order and not overlapping. */
export function codeRanges(text: string): TextRange[] {
  const ranges: TextRange[] = [];
  // Typed so, not narrowed to null: the closures below change it.
  let paragraph = null as TextRange | null;
  const endParagraph = () => {
    if (paragraph) codeSpans(text, paragraph, ranges);
    paragraph = null;
  };
  const codeLine = (range: TextRange) => {
    endParagraph();
    const last = ranges.at(-1);
    // Lines of one block join into one range, the line break between them included.
    if (last && last.to + 1 === range.from) last.to = range.to;
    else ranges.push(range);
  };
  let fence: RegExp | null = null;
  // What the line before was: a paragraph may go on into an indented line, nothing else may.
  let before: "start" | "blank" | "paragraph" | "code" | "other" = "start";
  let listContent: number | null = null;
  let from = 0;
  for (const line of text.split("\n")) {
    const range = { from, to: from + line.length };
    from = range.to + 1;
    if (fence) {
      codeLine(range);
      if (fence.test(line)) {
        fence = null;
        before = "other";
      }
      continue;
    }
    const opening = FENCE_OPEN.exec(line);
    if (opening) {
      const run = opening[1]!;
      // A backtick and a tilde stand for themselves in a pattern.
      fence = new RegExp(`^\\s*${run[0]!}{${run.length},}`);
      codeLine(range);
      continue;
    }
    if (BLANK.test(line)) {
      endParagraph();
      before = "blank";
      continue;
    }
    const column = columnAfterBlanks(line);
    const item = LIST_ITEM.exec(line);
    // After a blank line, a line left of the list item's text ends the list.
    if (listContent !== null && before === "blank" && column < listContent && !item) listContent = null;
    const base = listContent ?? 0;
    if (column >= base + 4 && before !== "paragraph") {
      codeLine(range);
      before = "code";
      continue;
    }
    if (THEMATIC_BREAK.test(line) || HEADING.test(line)) {
      endParagraph();
      codeSpans(text, range, ranges);
      before = "other";
      continue;
    }
    if (item) {
      endParagraph();
      listContent = listContentColumn(item);
    }
    if (paragraph) paragraph.to = range.to;
    else paragraph = range;
    before = "paragraph";
  }
  endParagraph();
  return ranges;
}

/** The code of the text that lies in its piece from `from` to `to`, counted from `from`. */
export function codeRangesWithin(text: string, from: number, to: number): TextRange[] {
  return codeRanges(text)
    .filter((range) => range.to > from && range.from < to)
    .map((range) => ({ from: Math.max(range.from, from) - from, to: Math.min(range.to, to) - from }));
}

