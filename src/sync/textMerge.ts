// The three-way merge of one note field, line by line: the edits typed here and those a sync
// brought in, both against the text last saved. Changes on one side, and the same change on both,
// combine; changes of both sides to the same lines, or insertions at the same place, conflict.

/** The lines of a text, each with its line feed, so that joining them gives the text back. */
function linesOf(text: string): string[] {
  return text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
}

/**
 * For each base line, the index of the line of `other` it stays as, or -1: a longest common
 * subsequence, found between the common head and tail so that a small edit costs little.
 */
function matches(base: string[], other: string[]): Int32Array {
  const match = new Int32Array(base.length).fill(-1);
  let head = 0;
  while (head < base.length && head < other.length && base[head] === other[head]) match[head] = head++;
  let tail = 0;
  while (tail < base.length - head && tail < other.length - head && base[base.length - 1 - tail] === other[other.length - 1 - tail]) {
    match[base.length - 1 - tail] = other.length - 1 - tail;
    tail += 1;
  }
  const rows = base.length - head - tail;
  const cols = other.length - head - tail;
  if (rows === 0 || cols === 0) return match;
  // lengths[i][j]: the common subsequence of the middles from base line i and other line j on.
  const lengths = new Uint32Array((rows + 1) * (cols + 1));
  const at = (i: number, j: number) => i * (cols + 1) + j;
  for (let i = rows - 1; i >= 0; i--) {
    for (let j = cols - 1; j >= 0; j--) {
      lengths[at(i, j)] =
        base[head + i] === other[head + j] ? lengths[at(i + 1, j + 1)]! + 1 : Math.max(lengths[at(i + 1, j)]!, lengths[at(i, j + 1)]!);
    }
  }
  for (let i = 0, j = 0; i < rows && j < cols; ) {
    if (base[head + i] === other[head + j]) match[head + i++] = head + j++;
    else if (lengths[at(i + 1, j)]! >= lengths[at(i, j + 1)]!) i += 1;
    else j += 1;
  }
  return match;
}

const same = (a: string[], b: string[]) => a.length === b.length && a.every((line, i) => line === b[i]);

/** The merged text, or null where the two sides changed the same place differently. */
export function mergeTexts(base: string, ours: string, theirs: string): string | null {
  if (ours === theirs || theirs === base) return ours;
  if (ours === base) return theirs;
  const b = linesOf(base);
  const o = linesOf(ours);
  const t = linesOf(theirs);
  const inOurs = matches(b, o);
  const inTheirs = matches(b, t);
  const out: string[] = [];
  let i = 0;
  let oi = 0;
  let ti = 0;
  for (;;) {
    if (i < b.length && inOurs[i] === oi && inTheirs[i] === ti) {
      out.push(b[i++]!);
      oi += 1;
      ti += 1;
      continue;
    }
    // The next base line both sides kept closes the changed stretch.
    let k = i;
    while (k < b.length && (inOurs[k]! < 0 || inTheirs[k]! < 0)) k += 1;
    const oEnd = k < b.length ? inOurs[k]! : o.length;
    const tEnd = k < b.length ? inTheirs[k]! : t.length;
    const basePart = b.slice(i, k);
    const ourPart = o.slice(oi, oEnd);
    const theirPart = t.slice(ti, tEnd);
    if (same(ourPart, basePart) || same(ourPart, theirPart)) out.push(...theirPart);
    else if (same(theirPart, basePart)) out.push(...ourPart);
    else return null;
    [i, oi, ti] = [k, oEnd, tEnd];
    if (k === b.length) return out.join("");
  }
}
