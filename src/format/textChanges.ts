// The change from one text to another as small replacements, for an editor that takes a text
// changed elsewhere in place: lines that stay are left alone, and within a changed stretch of
// lines only what differs is replaced, so that a caret away from the changes stays where it was.
import { changedStretches } from "./sequenceMatch";

// Beyond this many line pairs to weigh, the changed middle is replaced as one stretch.
const maxLinePairs = 4_000_000;

/** The lines of a text, each with its line feed, so that joining them gives the text back. */
export function linesOf(text: string): string[] {
  return text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
}

/** One replacement: characters [from, to) of the text before become `insert`. */
export interface TextChange {
  from: number;
  to: number;
  insert: string;
}

/** The length of the common start of two texts, and of their common end short of that start. */
export function commonEnds(a: string, b: string): { head: number; tail: number } {
  let head = 0;
  const shorter = Math.min(a.length, b.length);
  while (head < shorter && a.charCodeAt(head) === b.charCodeAt(head)) head += 1;
  let tail = 0;
  while (tail < shorter - head && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) tail += 1;
  return { head, tail };
}

/** The replacements that turn `before` into `after`, in order, none overlapping, at offsets of `before`. */
export function textChanges(before: string, after: string): TextChange[] {
  if (before === after) return [];
  // Lines without their line feeds, so that a last line without one matches the same line with it.
  const a = before.split("\n");
  const b = after.split("\n");
  const startsA = lineStarts(a);
  const startsB = lineStarts(b);
  return changedStretches(a, b, (x, y) => x === y, maxLinePairs).map((stretch) => {
    // A stretch up to a kept line ends at that line's start; one that reaches the end takes the
    // line feed before it instead, which the last line lacks.
    const atEnd = stretch.to === a.length;
    const from = atEnd && stretch.from > 0 ? startsA[stretch.from]! - 1 : startsA[stretch.from]!;
    const to = atEnd ? before.length : startsA[stretch.to]!;
    const otherFrom = atEnd && stretch.otherFrom > 0 ? startsB[stretch.otherFrom]! - 1 : startsB[stretch.otherFrom]!;
    const otherTo = atEnd ? after.length : startsB[stretch.otherTo]!;
    const removed = before.slice(from, to);
    const inserted = after.slice(otherFrom, otherTo);
    const { head, tail } = commonEnds(removed, inserted);
    return lineBefore(before, { from: from + head, to: to - tail, insert: inserted.slice(head, inserted.length - tail) });
  });
}

/**
 * Whole lines put in at a line's start go in before the line feed ahead of it instead, the same
 * text: a caret at the start of that line then stays on it, and one at the end of the line above
 * stays there.
 */
function lineBefore(before: string, change: TextChange): TextChange {
  const { from, to, insert } = change;
  if (from !== to || from === 0 || !insert.endsWith("\n") || before[from - 1] !== "\n") return change;
  return { from: from - 1, to: from - 1, insert: `\n${insert.slice(0, -1)}` };
}

/** Where each line starts, counting its line feed, and past the end one more than the length. */
function lineStarts(lines: readonly string[]): number[] {
  const starts = [0];
  for (const line of lines) starts.push(starts.at(-1)! + line.length + 1);
  return starts;
}
