// The three-way merge of one note field, line by line: the edits typed here and those a sync
// brought in, both against the text last saved. Changes on one side, and the same change on both,
// combine; changes of both sides to the same lines, or insertions at the same place, conflict.
import { matchSequences } from "../format/sequenceMatch";
import { linesOf } from "../format/textChanges";

const sameLine = (a: string, b: string) => a === b;
const same = (a: string[], b: string[]) => a.length === b.length && a.every((line, i) => line === b[i]);

/** The merged text, or null where the two sides changed the same place differently. */
export function mergeTexts(base: string, ours: string, theirs: string): string | null {
  if (ours === theirs || theirs === base) return ours;
  if (ours === base) return theirs;
  const b = linesOf(base);
  const o = linesOf(ours);
  const t = linesOf(theirs);
  const inOurs = matchSequences(b, o, sameLine);
  const inTheirs = matchSequences(b, t, sameLine);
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
