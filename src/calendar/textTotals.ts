// The "=tsum" totals of a note counted in its text: a list line's total adds every deeper list
// line below it, up to the next line indented as little, each by its "+tnum" values or else by
// the length of its closed windows. Used after the calendar rewrites a line.
import { fencedLines, formatDuration, windowLength } from "../syntax";
import { lineFacts, readList, TSUM_MARKER } from "./lineFacts";

// Leading whitespace as a width, a tab counting as four blanks.
function width(blank: string): number {
  let count = 0;
  for (const c of blank) count += c === "\t" ? 4 : 1;
  return count;
}

/** What one list line adds to the totals above it. */
export function lineDuration(line: string): number {
  const facts = lineFacts(line, null);
  if (facts.tnum !== null) return facts.tnum;
  return facts.whens.reduce((sum, { value }) => sum + (windowLength(value) ?? 0), 0);
}

/** The text with every "=tsum" of a list line outside code blocks set to what it adds up. */
export function recomputeTextTotals(text: string): string {
  const lines = text.split("\n");
  const fenced = fencedLines(text);
  const lists = lines.map((line, index) => (fenced[index] ? null : readList(line)));
  const indents = lines.map((line, index) => width(lists[index]?.indent ?? /^[ \t]*/.exec(line)![0]));
  lines.forEach((line, index) => {
    if (lists[index] === null || !line.includes("=tsum")) return;
    TSUM_MARKER.lastIndex = 0;
    if (!TSUM_MARKER.test(line)) return;
    const own = indents[index]!;
    let total = 0;
    for (let next = index + 1; next < lines.length; next += 1) {
      if (lines[next]!.trim() === "") continue;
      if (indents[next]! <= own) break;
      if (lists[next] !== null) total += lineDuration(lines[next]!);
    }
    lines[index] = line.replace(TSUM_MARKER, `=tsum[${formatDuration(total)}]`);
  });
  return lines.join("\n");
}
