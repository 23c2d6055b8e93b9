// What a batch of transactions changed, for plug-ins that look only there: the changed ranges of
// the final document, and whether a node the batch replaced or removed passes a test.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";
import { AttrStep } from "@milkdown/kit/prose/transform";
import { mappedPositions, type PositionQuery } from "./mappedPositions";

export interface Range {
  from: number;
  to: number;
}

/** The ranges of the last transaction's document that the batch wrote, each at least one wide. */
export function changedRanges(transactions: readonly Transaction[]): Range[] {
  let ranges: Range[] = [];
  for (const tr of transactions) {
    // Every end is carried through the rest of its transaction in one pass over the steps.
    const queries: PositionQuery[] = ranges.flatMap(({ from, to }) => [
      { pos: from, assoc: -1 as const, after: 0 },
      { pos: to, assoc: 1 as const, after: 0 },
    ]);
    const widths: number[] = ranges.map(() => 0);
    tr.steps.forEach((step, index) => {
      let mapped = false;
      step.getMap().forEach((_oldFrom, _oldTo, from, to) => {
        mapped = true;
        queries.push({ pos: from, assoc: -1, after: index + 1 }, { pos: to, assoc: 1, after: index + 1 });
        widths.push(0);
      });
      // An attribute step maps nothing: its node is the range.
      if (!mapped && step instanceof AttrStep) {
        queries.push({ pos: step.pos, assoc: -1, after: index + 1 }, { pos: step.pos, assoc: 1, after: index + 1 });
        widths.push(1);
      }
    });
    const ends = mappedPositions(tr.mapping, queries);
    ranges = widths.map((width, at) => ({ from: ends[2 * at]!, to: ends[2 * at + 1]! + width }));
  }
  const size = transactions.at(-1)?.doc.content.size ?? 0;
  return ranges.map(({ from, to }) => {
    const start = Math.max(0, Math.min(from, size));
    return { from: start, to: Math.min(size, Math.max(to, start + 1)) };
  });
}

/** Whether a node the batch replaced or removed (or an ancestor of what it changed) passes `test`. */
export function replacedAny(transactions: readonly Transaction[], test: (node: ProseNode) => boolean): boolean {
  return transactions.some((tr) =>
    tr.steps.some((step, index) => {
      const doc = tr.docs[index]!;
      let hit = false;
      step.getMap().forEach((from, to) => {
        if (hit) return;
        const end = Math.min(doc.content.size, Math.max(to, from + 1));
        doc.nodesBetween(Math.min(from, end), end, (node) => {
          if (test(node)) hit = true;
          return !hit;
        });
      });
      return hit;
    }),
  );
}

/** Whether a node of the final document in one of the ranges (or around it) passes `test`. */
export function touchesAny(doc: ProseNode, ranges: readonly Range[], test: (node: ProseNode) => boolean): boolean {
  let hit = false;
  for (const { from, to } of ranges) {
    if (hit || from >= to) continue;
    doc.nodesBetween(from, to, (node) => {
      if (test(node)) hit = true;
      return !hit;
    });
  }
  return hit;
}
