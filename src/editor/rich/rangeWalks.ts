// Walks of a document at many places at once. Finding one place starts from the first child of
// every level, so looking up each of thousands of changed places on its own (nodesBetween or
// resolve once per place) costs places × blocks; these walk the document once for them all.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Range } from "./changedRanges";

/** A node and the position before it. */
export interface NodeAt {
  node: ProseNode;
  pos: number;
}

/** The ranges sorted and joined where they meet: a node touches the joined range when it touches one of them. */
function joined(ranges: readonly Range[]): Range[] {
  const sorted = [...ranges].sort((a, b) => a.from - b.from);
  const out: Range[] = [];
  for (const range of sorted) {
    const last = out.at(-1);
    if (last && range.from <= last.to) last.to = Math.max(last.to, range.to);
    else out.push({ ...range });
  }
  return out;
}

/**
 * Calls `visit` once for every node that `doc.nodesBetween(from, to)` of some range would visit,
 * in document order; as there, returning false skips the node's content.
 */
export function nodesInRanges(doc: ProseNode, ranges: readonly Range[], visit: (node: ProseNode, pos: number) => boolean | void): void {
  const spans = joined(ranges);
  const walk = (parent: ProseNode, start: number, lo: number, hi: number) => {
    let first = lo;
    let pos = start;
    for (let index = 0; index < parent.childCount && first < hi; index += 1) {
      const child = parent.child(index);
      const end = pos + child.nodeSize;
      // As nodesBetween: a child counts for a range when it ends after its start and starts before its end.
      while (first < hi && spans[first]!.to <= pos) first += 1;
      if (first < hi && spans[first]!.from < end && visit(child, pos) !== false && child.content.size > 0) {
        let last = first;
        while (last < hi && spans[last]!.from < end) last += 1;
        walk(child, pos + 1, first, last);
      }
      pos = end;
    }
  };
  walk(doc, 0, 0, spans.length);
}

/**
 * For each position, the nodes around it outermost first, as `doc.resolve(position)` gives them
 * at depths 1 and deeper.
 */
export function ancestorsAt(doc: ProseNode, positions: readonly number[]): NodeAt[][] {
  const order = positions.map((_pos, index) => index).sort((a, b) => positions[a]! - positions[b]!);
  const out: NodeAt[][] = positions.map(() => []);
  const chain: NodeAt[] = [];
  const walk = (parent: ProseNode, start: number, lo: number, hi: number) => {
    let index = 0;
    let pos = start;
    for (let at = lo; at < hi; ) {
      const target = positions[order[at]!]!;
      while (index < parent.childCount && pos + parent.child(index).nodeSize <= target) pos += parent.child(index++).nodeSize;
      const child = index < parent.childCount ? parent.child(index) : null;
      // A position at a child's start, or inside text, stands in this parent.
      if (!child || child.isText || child.isLeaf || target <= pos) {
        out[order[at++]!] = [...chain];
        continue;
      }
      const end = pos + child.nodeSize;
      let last = at;
      while (last < hi && positions[order[last]!]! < end) last += 1;
      chain.push({ node: child, pos });
      walk(child, pos + 1, at, last);
      chain.pop();
      at = last;
    }
  };
  walk(doc, 0, 0, order.length);
  return out;
}
