// Many positions mapped through a transaction's step maps in one pass over the steps. Mapping
// each position through every later map costs steps × positions (a Replace All of thousands of
// matches); instead the positions live in one tree ordered by position, where a step moves
// the positions past its rewritten span by one lazy shift and maps only those inside the span.
import type { Mapping, StepMap } from "@milkdown/kit/prose/transform";

export interface PositionQuery {
  pos: number;
  /** -1 keeps the position before an insertion at it, 1 after. */
  assoc: -1 | 1;
  /** How many of the mapping's first maps the position already stands after. */
  after: number;
}

interface TreeNode {
  id: number;
  pos: number;
  /** Added to every position in this subtree, this node's included, once pushed down. */
  shift: number;
  priority: number;
  left: TreeNode | null;
  right: TreeNode | null;
}

function pushDown(node: TreeNode): void {
  if (node.shift === 0) return;
  node.pos += node.shift;
  if (node.left) node.left.shift += node.shift;
  if (node.right) node.right.shift += node.shift;
  node.shift = 0;
}

/** Those below `pos`, and the rest. */
function split(node: TreeNode | null, pos: number): [TreeNode | null, TreeNode | null] {
  if (!node) return [null, null];
  pushDown(node);
  if (node.pos < pos) {
    const [low, high] = split(node.right, pos);
    node.right = low;
    return [node, high];
  }
  const [low, high] = split(node.left, pos);
  node.left = high;
  return [low, node];
}

/** Every position of `low` lies at or before every position of `high`. */
function merge(low: TreeNode | null, high: TreeNode | null): TreeNode | null {
  if (!low) return high;
  if (!high) return low;
  if (low.priority > high.priority) {
    pushDown(low);
    low.right = merge(low.right, high);
    return low;
  }
  pushDown(high);
  high.left = merge(low, high.left);
  return high;
}

function inOrder(node: TreeNode | null, into: TreeNode[]): void {
  // A loop rather than recursion: a tree of thousands must not exhaust the stack when unlucky.
  const stack: TreeNode[] = [];
  for (let at = node; at || stack.length > 0; ) {
    while (at) {
      pushDown(at);
      stack.push(at);
      at = at.left;
    }
    const top = stack.pop()!;
    into.push(top);
    at = top.right;
  }
}

function insert(root: TreeNode | null, node: TreeNode): TreeNode | null {
  const [low, high] = split(root, node.pos);
  return merge(merge(low, node), high);
}

/** The first and last old positions a step map rewrites, and how far it moves what follows. */
function spanOf(map: StepMap): { from: number; to: number; shift: number } | null {
  let span: { from: number; to: number; shift: number } | null = null;
  map.forEach((oldStart, oldEnd, newStart, newEnd) => {
    if (!span) span = { from: oldStart, to: oldEnd, shift: 0 };
    span.to = oldEnd;
    span.shift += newEnd - newStart - (oldEnd - oldStart);
  });
  return span;
}

/**
 * Positions in order mapped as `map.map(pos, assoc)` maps each, in one pass over the map's ranges:
 * one step can rewrite thousands of ranges.
 */
function mapInOrder(map: StepMap, nodes: readonly TreeNode[], assocOf: readonly (-1 | 1)[]): { id: number; pos: number }[] {
  const ranges: number[][] = [];
  map.forEach((oldStart, oldEnd, newStart, newEnd) => ranges.push([oldStart, oldEnd, newStart, newEnd]));
  let at = 0;
  let shift = 0;
  return nodes.map(({ id, pos }) => {
    while (at < ranges.length && ranges[at]![1]! < pos) {
      const [oldStart, oldEnd, newStart, newEnd] = ranges[at++]!;
      shift += newEnd! - newStart! - (oldEnd! - oldStart!);
    }
    const range = ranges[at];
    if (!range || range[0]! > pos) return { id, pos: pos + shift };
    const [oldStart, oldEnd, newStart, newEnd] = range;
    // As StepMap: an end of the range keeps to its side, a place inside takes the query's.
    const side = oldStart === oldEnd ? assocOf[id]! : pos === oldStart ? -1 : pos === oldEnd ? 1 : assocOf[id]!;
    return { id, pos: side < 0 ? newStart! : newEnd! };
  });
}

// A fixed sequence keeps the tree's shape, and so any fault in it, the same from run to run.
function priorities(): () => number {
  let state = 0x2545f491;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return state >>> 0;
  };
}

/** Each query's position after the whole of `mapping`, as `mapping.slice(after).map(pos, assoc)`. */
export function mappedPositions(mapping: Mapping, queries: readonly PositionQuery[]): number[] {
  const { maps } = mapping;
  const results = queries.map((query) => query.pos);
  // Mirrored maps recover deleted positions across maps; a transaction built step by step has none.
  if (maps.some((_map, index) => mapping.getMirror(index) !== undefined)) {
    return queries.map((query) => mapping.slice(query.after).map(query.pos, query.assoc));
  }
  const nextPriority = priorities();
  const assocOf = queries.map((query) => query.assoc);
  const startingAt: number[][] = maps.map(() => []);
  queries.forEach((query, id) => {
    if (query.after < maps.length) startingAt[query.after]!.push(id);
  });
  let root: TreeNode | null = null;
  const node = (id: number, pos: number): TreeNode => ({ id, pos, shift: 0, priority: nextPriority(), left: null, right: null });
  maps.forEach((map, index) => {
    for (const id of startingAt[index]!) root = insert(root, node(id, queries[id]!.pos));
    const span = spanOf(map);
    if (!span) return;
    const [before, rest] = split(root, span.from);
    const [inside, beyond] = split(rest, span.to + 1);
    if (beyond) beyond.shift += span.shift;
    const moved: TreeNode[] = [];
    inOrder(inside, moved);
    let middle: TreeNode | null = null;
    // Positions inside the span stay inside its new extent, but an insertion can reorder them by side.
    const remapped = mapInOrder(map, moved, assocOf);
    remapped.sort((a, b) => a.pos - b.pos);
    for (const each of remapped) middle = merge(middle, node(each.id, each.pos));
    root = merge(merge(before, middle), beyond);
  });
  const all: TreeNode[] = [];
  inOrder(root, all);
  for (const each of all) results[each.id] = each.pos;
  return results;
}
