// Where a search hit stands in a text: its occurrences compared in lower case, without overlap,
// as offsets into the text itself, whatever lower-casing does to lengths ("İ" becomes two code
// units). Both editors place a hit with it.

export interface TextRange {
  from: number;
  to: number;
}

/** The text lower-cased one character at a time, with where each lower-cased unit came from. */
function lowered(source: string): { lower: string; starts: number[]; ends: number[] } {
  let lower = "";
  const starts: number[] = [];
  const ends: number[] = [];
  for (let at = 0; at < source.length; ) {
    const char = String.fromCodePoint(source.codePointAt(at)!);
    const low = char.toLowerCase();
    for (let unit = 0; unit < low.length; unit += 1) {
      starts.push(at);
      ends.push(at + char.length);
    }
    lower += low;
    at += char.length;
  }
  return { lower, starts, ends };
}

/** Every occurrence of `text` in `source`, case-insensitively and without overlap, in order. */
export function occurrences(source: string, text: string): TextRange[] {
  const wanted = text.toLowerCase();
  if (wanted === "") return [];
  const { lower, starts, ends } = lowered(source);
  const found: TextRange[] = [];
  for (let at = lower.indexOf(wanted); at >= 0; at = lower.indexOf(wanted, at + wanted.length)) {
    found.push({ from: starts[at]!, to: ends[at + wanted.length - 1]! });
  }
  return found;
}

/** A place in the Markdown source: a text on a line (numbered from 0), as a calendar entry knows it. */
export interface SourceSpot {
  line: number;
  text: string;
}

/** The spot's text on its line (the first of it there, compared in lower case), the whole line when it is not there, null when the source has no such line. */
export function sourceSpotRange(source: string, spot: SourceSpot): TextRange | null {
  const lines = source.split("\n");
  if (spot.line < 0 || spot.line >= lines.length) return null;
  const start = lines.slice(0, spot.line).reduce((at, line) => at + line.length + 1, 0);
  const line = lines[spot.line]!;
  const [found] = occurrences(line, spot.text);
  return found ? { from: start + found.from, to: start + found.to } : { from: start, to: start + line.length };
}

/** The occurrence numbered `occurrence` (from 0), the first when there are fewer, null when none. */
export function occurrenceRange(source: string, text: string, occurrence: number): TextRange | null {
  const found = occurrences(source, text);
  return found[occurrence] ?? found[0] ?? null;
}
