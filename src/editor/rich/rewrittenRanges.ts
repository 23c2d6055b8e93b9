// Where a transaction rewrote the document, in the positions of the new document. Mark steps
// map no positions but split and join text nodes, so their own range counts; a step with neither
// counts as the whole text.
import type { Transaction } from "@milkdown/kit/prose/state";
import type { Step } from "@milkdown/kit/prose/transform";
import { mappedPositions, type PositionQuery } from "./mappedPositions";

export interface DocRange {
  from: number;
  to: number;
}

/** What one step rewrote, in the positions just after it; null for the whole text. */
export function stepRewrites(step: Step): DocRange[] | null {
  const ranges: DocRange[] = [];
  step.getMap().forEach((_oldStart, _oldEnd, newStart, newEnd) => ranges.push({ from: newStart, to: newEnd }));
  if (ranges.length > 0) return ranges;
  const ranged = step as unknown as { from?: unknown; to?: unknown };
  if (typeof ranged.from === "number" && typeof ranged.to === "number") return [{ from: ranged.from, to: ranged.to }];
  return null;
}

export function rewrittenRanges(transaction: Transaction): DocRange[] {
  const whole = { from: 0, to: transaction.doc.content.size };
  // Each range is a pair of queries (its ends, carried through the later steps), or the whole text.
  const ranges: (DocRange | null)[] = [];
  const queries: PositionQuery[] = [];
  transaction.steps.forEach((step, index) => {
    const rewrites = stepRewrites(step);
    if (!rewrites) ranges.push(whole);
    for (const { from, to } of rewrites ?? []) {
      ranges.push(null);
      queries.push({ pos: from, assoc: -1, after: index + 1 }, { pos: to, assoc: 1, after: index + 1 });
    }
  });
  const positions = mappedPositions(transaction.mapping, queries);
  let next = 0;
  return ranges.map((range) => {
    if (range) return { ...range };
    const mapped = { from: positions[next]!, to: positions[next + 1]! };
    next += 2;
    return mapped;
  });
}
