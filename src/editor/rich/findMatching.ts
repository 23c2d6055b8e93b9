// The find query's matches in the rich view: any case, inside one text node, never overlapping.
// After an edit only the text nodes the edit reached are searched again; every other match is
// the old one moved through the edit.
import type { Node } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";
import type { FindMatch } from "../noteTextEditor";
import { mappedPositions } from "./mappedPositions";
import { rewrittenRanges } from "./rewrittenRanges";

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

/** The matches after `transaction`, given those before it. */
export function rematch(before: readonly FindMatch[], transaction: Transaction, query: string): FindMatch[] {
  const { doc } = transaction;
  if (query === "") return [];
  const ranges = rewrittenRanges(transaction);
  // A match never leaves its text node: every text node at or beside the rewritten span is
  // searched whole.
  let from = Math.max(0, Math.min(...ranges.map((range) => range.from)) - 1);
  let to = Math.min(doc.content.size, Math.max(...ranges.map((range) => range.to)) + 1);
  doc.nodesBetween(from, to, (node, position) => {
    if (node.isText) {
      from = Math.min(from, position);
      to = Math.max(to, position + node.nodeSize);
    }
    return !node.isText;
  });
  const ends = mappedPositions(
    transaction.mapping,
    before.flatMap((match) => [
      { pos: match.from, assoc: 1 as const, after: 0 },
      { pos: match.to, assoc: -1 as const, after: 0 },
    ]),
  );
  const kept = before
    .map((_match, index) => ({ from: ends[2 * index]!, to: ends[2 * index + 1]! }))
    .filter((match) => match.to <= from || match.from >= to);
  return [...kept, ...matchesBetween(doc, from, to, query)].sort((a, b) => a.from - b.from);
}
