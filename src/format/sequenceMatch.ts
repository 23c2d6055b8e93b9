// Which items of one sequence stay as which items of another: a longest common subsequence, found
// between the common head and tail so that a small edit costs little. The merge of a note's lines
// and the in-place change of an open editor's lines and blocks both read it.

/**
 * For each item of `base`, the index of the item of `other` it stays as, or -1. Past `maxCells`
 * (rows × columns of the changed middles) the middle is left unmatched: one changed stretch.
 */
export function matchSequences<T>(base: readonly T[], other: readonly T[], same: (a: T, b: T) => boolean, maxCells = Infinity): Int32Array {
  const match = new Int32Array(base.length).fill(-1);
  let head = 0;
  while (head < base.length && head < other.length && same(base[head]!, other[head]!)) match[head] = head++;
  let tail = 0;
  while (tail < base.length - head && tail < other.length - head && same(base[base.length - 1 - tail]!, other[other.length - 1 - tail]!)) {
    match[base.length - 1 - tail] = other.length - 1 - tail;
    tail += 1;
  }
  const rows = base.length - head - tail;
  const cols = other.length - head - tail;
  if (rows === 0 || cols === 0 || rows * cols > maxCells) return match;
  // lengths[i][j]: the common subsequence of the middles from base item i and other item j on.
  const lengths = new Uint32Array((rows + 1) * (cols + 1));
  const at = (i: number, j: number) => i * (cols + 1) + j;
  for (let i = rows - 1; i >= 0; i--) {
    for (let j = cols - 1; j >= 0; j--) {
      lengths[at(i, j)] = same(base[head + i]!, other[head + j]!)
        ? lengths[at(i + 1, j + 1)]! + 1
        : Math.max(lengths[at(i + 1, j)]!, lengths[at(i, j + 1)]!);
    }
  }
  for (let i = 0, j = 0; i < rows && j < cols; ) {
    if (same(base[head + i]!, other[head + j]!)) match[head + i++] = head + j++;
    else if (lengths[at(i + 1, j)]! >= lengths[at(i, j + 1)]!) i += 1;
    else j += 1;
  }
  return match;
}

/** A changed stretch: items [from, to) of the first sequence became [otherFrom, otherTo) of the second. */
export interface Stretch {
  from: number;
  to: number;
  otherFrom: number;
  otherTo: number;
}

/** The stretches where the two sequences differ, in order, between the items that stay. */
export function changedStretches<T>(base: readonly T[], other: readonly T[], same: (a: T, b: T) => boolean, maxCells = Infinity): Stretch[] {
  const match = matchSequences(base, other, same, maxCells);
  const stretches: Stretch[] = [];
  let i = 0;
  let j = 0;
  while (i < base.length || j < other.length) {
    if (i < base.length && match[i] === j) {
      i += 1;
      j += 1;
      continue;
    }
    let k = i;
    while (k < base.length && match[k]! < 0) k += 1;
    const otherTo = k < base.length ? match[k]! : other.length;
    stretches.push({ from: i, to: k, otherFrom: j, otherTo });
    i = k;
    j = otherTo;
  }
  return stretches;
}
