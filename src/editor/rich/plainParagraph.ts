// The quick reader's paragraph: one line of plain words with strong and emphasised words, code
// spans, links of a plain text to a plain address, bracketed words and the note syntax's
// markers, made straight into the syntax tree the Markdown tokeniser gives. Each of these is
// taken only where no other reading of its characters is possible (an emphasis stands between
// blanks or brackets and punctuation, so that no delimiter rule can pair it otherwise); any
// other character leaves the line to the tokeniser.
import type { Paragraph, PhrasingContent, Root } from "mdast";
import { markerNode, type MarkerReading } from "../chips/markerSyntax";
import type { Place } from "./plainBlocks";

type Position = NonNullable<Root["position"]>;

const plainChar = String.raw`[\p{L}\p{N} ,.;'"()?-]`;
const wordChar = String.raw`[\p{L}\p{N}]`;
const words = String.raw`${wordChar}(?:${plainChar}*${wordChar})?`;
const textRun = new RegExp(`${plainChar}+`, "uy");
// Bracketed words that are no link: no address or second label follows.
const bracketed = new RegExp(String.raw`\[${plainChar}+\](?![(\[])`, "uy");
const emphasis = new RegExp(String.raw`(\*\*|__|\*|_)(${words})\1`, "uy");
const code = /`([^` ](?:[^`]*[^` ])?)`(?!`)/y;
const link = new RegExp(String.raw`\[(${words})\]\(([A-Za-z0-9/:.?=#_~%+-]+)\)`, "uy");
const marker = /[#+=!@][a-z]+\[[\p{L}\p{N}]+\]/uy;
// What may stand before an emphasis and after it.
const beforeEmphasis = /^(?:| |\()$/;
const afterEmphasis = /^(?:|[ ,.;?)])$/;
// Plain words that the GFM preset still reads as a link.
const autolink = /www\./i;

/** The line as a paragraph at `place` in a text, or null. `markers` are the readings the
 * tokeniser was given. */
export function plainParagraph(line: string, markers: readonly MarkerReading<unknown>[], place: Place): Paragraph | null {
  if (autolink.test(line) || !/^[\p{L}*_`[#+=!@]/u.test(line)) return null;
  const at = (offset: number) => ({ line: place.line + 1, column: offset + 1, offset: place.offset + offset });
  const span = (from: number, to: number): Position => ({ start: at(from), end: at(to) });
  const children: PhrasingContent[] = [];
  let text: number | null = null;
  const endText = (to: number) => {
    if (text !== null) children.push({ type: "text", value: line.slice(text, to), position: span(text, to) });
    text = null;
  };
  const match = (pattern: RegExp, from: number) => {
    pattern.lastIndex = from;
    return pattern.exec(line);
  };
  let pos = 0;
  while (pos < line.length) {
    const plain = match(textRun, pos) ?? match(bracketed, pos);
    if (plain) {
      text ??= pos;
      pos += plain[0].length;
      continue;
    }
    const start = pos;
    const inner = (length: number) => span(start + length, pos - length);
    const found = match(emphasis, pos);
    if (found) {
      pos += found[0].length;
      if (!beforeEmphasis.test(line.slice(start - 1, start)) || !afterEmphasis.test(line.slice(pos, pos + 1))) return null;
      endText(start);
      const marks = found[1]!.length;
      const content = [{ type: "text" as const, value: found[2]!, position: inner(marks) }];
      children.push({ type: marks === 2 ? "strong" : "emphasis", children: content, position: span(start, pos) });
      continue;
    }
    const spanned = match(code, pos);
    if (spanned) {
      pos += spanned[0].length;
      endText(start);
      children.push({ type: "inlineCode", value: spanned[1]!, position: span(start, pos) });
      continue;
    }
    const linked = match(link, pos);
    if (linked) {
      pos += linked[0].length;
      endText(start);
      const label = [{ type: "text" as const, value: linked[1]!, position: span(start + 1, start + 1 + linked[1]!.length) }];
      children.push({ type: "link", title: null, url: linked[2]!, children: label, position: span(start, pos) });
      continue;
    }
    const written = match(marker, pos);
    const node = written ? markers.map((reading) => markerNode(reading, written[0])).find((made) => made !== null) : undefined;
    if (!written || !node) return null;
    pos += written[0].length;
    endText(start);
    children.push({ ...node, position: span(start, pos) } as unknown as PhrasingContent);
  }
  endText(pos);
  return { type: "paragraph", children, position: span(0, line.length) };
}
