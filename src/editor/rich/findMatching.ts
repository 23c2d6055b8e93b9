// The find query's matches in the rich view: any case, inside one text node, never overlapping.
// After an edit only the text nodes the edit reached are searched again; every other match is
// the old one moved through the edit.
import type { Node } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";
import type { FindMatch } from "../noteTextEditor";

function matchesInText(node: Node, position: number, needle: string, into: FindMatch[]): void {
  const text = node.text!.toLowerCase();
  for (let at = text.indexOf(needle); at !== -1; at = text.indexOf(needle, at + needle.length)) {
    into.push({ from: position + at, to: position + at + needle.length });
  }
}

function matchesBetween(doc: Node, from: number, to: number, query: string): FindMatch[] {
  const matches: FindMatch[] = [];
  if (query === "") return matches;
  const needle = query.toLowerCase();
  doc.nodesBetween(from, to, (node, position) => {
    if (node.isText) matchesInText(node, position, needle, matches);
    return !node.isText;
  });
  return matches;
}

/** Every match of the query in document order. */
export function findMatches(doc: Node, query: string): FindMatch[] {
  return matchesBetween(doc, 0, doc.content.size, query);
}

/**
 * The span of the new document that the transaction's steps rewrote. Mark steps map no positions
 * but split and join text nodes, so their own range counts; a step with neither is the whole text.
 */
function rewrittenSpan(transaction: Transaction): { from: number; to: number } {
  let from = Infinity;
  let to = -Infinity;
  transaction.steps.forEach((step, index) => {
    const later = transaction.mapping.slice(index + 1);
    const take = (start: number, end: number) => {
      from = Math.min(from, later.map(start, -1));
      to = Math.max(to, later.map(end, 1));
    };
    let mapped = false;
    step.getMap().forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      mapped = true;
      take(newStart, newEnd);
    });
    const ranged = step as unknown as { from?: unknown; to?: unknown };
    if (mapped) return;
    if (typeof ranged.from === "number" && typeof ranged.to === "number") take(ranged.from, ranged.to);
    else take(0, transaction.doc.content.size);
  });
  return { from, to };
}

/** The matches after `transaction`, given those before it. */
export function rematch(before: readonly FindMatch[], transaction: Transaction, query: string): FindMatch[] {
  const { doc } = transaction;
  if (query === "") return [];
  const span = rewrittenSpan(transaction);
  // A match never leaves its text node: every text node at or beside the span is searched whole.
  let from = Math.max(0, span.from - 1);
  let to = Math.min(doc.content.size, span.to + 1);
  doc.nodesBetween(from, to, (node, position) => {
    if (node.isText) {
      from = Math.min(from, position);
      to = Math.max(to, position + node.nodeSize);
    }
    return !node.isText;
  });
  const kept = before
    .map((match) => ({ from: transaction.mapping.map(match.from, 1), to: transaction.mapping.map(match.to, -1) }))
    .filter((match) => match.to <= from || match.from >= to);
  return [...kept, ...matchesBetween(doc, from, to, query)].sort((a, b) => a.from - b.from);
}
