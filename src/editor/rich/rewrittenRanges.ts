// Where a transaction rewrote the document, in the positions of the new document. Mark steps
// map no positions but split and join text nodes, so their own range counts; a step with neither
// counts as the whole text.
import type { Transaction } from "@milkdown/kit/prose/state";

export interface DocRange {
  from: number;
  to: number;
}

export function rewrittenRanges(transaction: Transaction): DocRange[] {
  const ranges: DocRange[] = [];
  transaction.steps.forEach((step, index) => {
    const later = transaction.mapping.slice(index + 1);
    const take = (start: number, end: number) => ranges.push({ from: later.map(start, -1), to: later.map(end, 1) });
    let mapped = false;
    step.getMap().forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      mapped = true;
      take(newStart, newEnd);
    });
    if (mapped) return;
    const ranged = step as unknown as { from?: unknown; to?: unknown };
    if (typeof ranged.from === "number" && typeof ranged.to === "number") take(ranged.from, ranged.to);
    else ranges.push({ from: 0, to: transaction.doc.content.size });
  });
  return ranges;
}
