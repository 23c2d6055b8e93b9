// What a batch of transactions changed, for plug-ins that look only there: the changed ranges of
// the final document, and whether a node the batch replaced or removed passes a test.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";
import { AttrStep, Mapping } from "@milkdown/kit/prose/transform";
import { mappedPositions, type PositionQuery } from "./mappedPositions";
import { nodesInRanges } from "./rangeWalks";

export interface Range {
  from: number;
  to: number;
}

// Most plug-ins ask for the ranges of the same lone transaction; a Replace All has thousands.
const rangesOfOne = new WeakMap<Transaction, readonly Range[]>();

/** The ranges of the last transaction's document that the batch wrote, each at least one wide. */
export function changedRanges(transactions: readonly Transaction[]): readonly Range[] {
  const lone = transactions.length === 1 ? transactions[0]! : null;
  const known = lone && rangesOfOne.get(lone);
  if (known) return known;
  const ranges = rangesOfBatch(transactions);
  if (lone) rangesOfOne.set(lone, ranges);
  return ranges;
}

function rangesOfBatch(transactions: readonly Transaction[]): Range[] {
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
  return transactions.some((tr) => {
    const { maps } = tr.mapping;
    if (maps.length === 0) return false;
    // What each step replaced, carried back to the document before the transaction: a node a
    // step replaced was there, unless an earlier step of the same transaction made it.
    const back = new Mapping(maps.map((map) => map.invert()).reverse());
    const queries: PositionQuery[] = [];
    tr.steps.forEach((step, index) => {
      const size = tr.docs[index]!.content.size;
      step.getMap().forEach((from, to) => {
        const end = Math.min(size, Math.max(to, from + 1));
        const after = maps.length - index;
        queries.push({ pos: Math.min(from, end), assoc: -1, after }, { pos: end, assoc: 1, after });
      });
    });
    const ends = mappedPositions(back, queries);
    const ranges: Range[] = [];
    for (let at = 0; at < ends.length; at += 2) ranges.push({ from: ends[at]!, to: ends[at + 1]! });
    return touchesAny(tr.before, ranges, test, true);
  });
}

/**
 * Whether a node of `doc` in one of the ranges (or around it) passes `test`; empty ranges count
 * only with `points`, as the nodes around their place.
 */
export function touchesAny(doc: ProseNode, ranges: readonly Range[], test: (node: ProseNode) => boolean, points = false): boolean {
  let hit = false;
  nodesInRanges(
    doc,
    points ? ranges : ranges.filter(({ from, to }) => from < to),
    (node) => {
      if (!hit && test(node)) hit = true;
      return !hit;
    },
  );
  return hit;
}
