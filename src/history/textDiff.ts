// How a snapshot's text differs from the note's current text: each snapshot line is unchanged,
// modified (with the characters the current line lost or gained marked) or gone from the note.

export type SegmentKind = "unchanged" | "changed" | "insertion";
export type LineKind = "unchanged" | "modified" | "snapshot-only";

export interface Segment {
  text: string;
  kind: SegmentKind;
}

export interface DiffLine {
  text: string;
  kind: LineKind;
  segments: Segment[];
  hasNewline: boolean;
}

export interface LineDiff {
  lines: DiffLine[];
  snapshotOnlyLineCount: number;
  modifiedLineCount: number;
  currentOnlyLineCount: number;
}

/** Above this many table cells two lines are compared by their common ends only. */
export const maxDiffCells = 250_000;

const graphemes: ((text: string) => string[]) =
  typeof Intl !== "undefined" && "Segmenter" in Intl
    ? (() => {
        const segmenter = new Intl.Segmenter(undefined, { granularity: "grapheme" });
        return (text: string) => Array.from(segmenter.segment(text), (part) => part.segment);
      })()
    : (text: string) => Array.from(text);

/** Collects segments, joining neighbours of one kind and keeping no empty text or twin markers. */
function segmentWriter() {
  const segments: Segment[] = [];
  return {
    segments,
    push(text: string, kind: SegmentKind): void {
      const last = segments.at(-1);
      if (kind === "insertion") {
        if (last?.kind !== "insertion") segments.push({ text: "", kind });
        return;
      }
      if (text === "") return;
      if (last?.kind === kind) last.text += text;
      else segments.push({ text, kind });
    },
  };
}

/** Where a marker would stand beside removed characters, the removal alone is shown. */
function finish(segments: Segment[]): Segment[] {
  return segments.some((segment) => segment.kind === "changed")
    ? segments.filter((segment) => segment.kind !== "insertion")
    : segments;
}

function endsOnly(a: string[], b: string[]): Segment[] {
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix += 1;
  let suffix = 0;
  while (suffix < a.length - prefix && suffix < b.length - prefix && a[a.length - 1 - suffix] === b[b.length - 1 - suffix]) {
    suffix += 1;
  }
  const out = segmentWriter();
  out.push(a.slice(0, prefix).join(""), "unchanged");
  if (a.length - prefix - suffix > 0) out.push(a.slice(prefix, a.length - suffix).join(""), "changed");
  else if (b.length - prefix - suffix > 0) out.push("", "insertion");
  out.push(a.slice(a.length - suffix).join(""), "unchanged");
  return finish(out.segments);
}

/** The snapshot line `a` against the current line `b`, by grapheme clusters. */
export function charDiff(a: string, b: string): Segment[] {
  if (a === b) return [{ text: a, kind: "unchanged" }];
  const x = graphemes(a);
  const y = graphemes(b);
  const n = x.length;
  const m = y.length;
  if ((n + 1) * (m + 1) > maxDiffCells) return endsOnly(x, y);
  const width = m + 1;
  // lcs[i * width + j]: the longest common subsequence of x[i..] and y[j..].
  const lcs = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i -= 1) {
    for (let j = m - 1; j >= 0; j -= 1) {
      lcs[i * width + j] =
        x[i] === y[j] ? lcs[(i + 1) * width + j + 1] + 1 : Math.max(lcs[(i + 1) * width + j], lcs[i * width + j + 1]);
    }
  }
  const out = segmentWriter();
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && x[i] === y[j]) {
      out.push(x[i], "unchanged");
      i += 1;
      j += 1;
    } else if (i < n && (j >= m || lcs[(i + 1) * width + j] >= lcs[i * width + j + 1])) {
      out.push(x[i], "changed");
      i += 1;
    } else {
      out.push("", "insertion");
      j += 1;
    }
  }
  return finish(out.segments);
}

function firstAtOrAfter(positions: number[], from: number): number {
  let low = 0;
  let high = positions.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (positions[mid] < from) low = mid + 1;
    else high = mid;
  }
  return low < positions.length ? positions[low] : -1;
}

/** The snapshot's text line by line against the current text. */
export function lineDiff(snapshotText: string, currentText: string): LineDiff {
  const before = snapshotText.split("\n");
  const after = currentText.split("\n");
  const positions = new Map<string, number[]>();
  after.forEach((line, index) => {
    const list = positions.get(line);
    if (list) list.push(index);
    else positions.set(line, [index]);
  });
  // Each snapshot line's matched current position, or -1.
  const matchedAt: number[] = [];
  let pointer = 0;
  let matched = 0;
  for (const line of before) {
    const at = firstAtOrAfter(positions.get(line) ?? [], pointer);
    matchedAt.push(at);
    if (at >= 0) {
      pointer = at + 1;
      matched += 1;
    }
  }
  const lines: DiffLine[] = before.map((text, index) => ({
    text,
    kind: "unchanged",
    segments: [{ text, kind: "unchanged" }],
    hasNewline: index < before.length - 1,
  }));
  let snapshotOnlyLineCount = 0;
  let modifiedLineCount = 0;
  let lastMatch = -1;
  for (let start = 0; start < before.length; ) {
    if (matchedAt[start] >= 0) {
      lastMatch = matchedAt[start];
      start += 1;
      continue;
    }
    let end = start;
    while (end < before.length && matchedAt[end] < 0) end += 1;
    const next = end < before.length ? matchedAt[end] : after.length;
    if (next > lastMatch + 1) {
      for (let k = 0; k < end - start; k += 1) {
        const line = lines[start + k];
        const pairedAt = lastMatch + 1 + k;
        line.kind = "modified";
        line.segments = pairedAt < next ? charDiff(line.text, after[pairedAt]) : [{ text: line.text, kind: "changed" }];
      }
      modifiedLineCount += end - start;
    } else {
      for (let k = start; k < end; k += 1) lines[k].kind = "snapshot-only";
      snapshotOnlyLineCount += end - start;
    }
    start = end;
  }
  return {
    lines,
    snapshotOnlyLineCount,
    modifiedLineCount,
    currentOnlyLineCount: Math.max(0, after.length - matched),
  };
}
