// The text the rich view checks for spelling: in every textblock outside code and raw HTML, the
// stretches of text between chips, breaks, inline code and link text, each checked on its own.
import type { Node } from "@milkdown/kit/prose/model";
import type { DocRange } from "./rewrittenRanges";

const uncheckedBlocks = new Set(["code_block", "html"]);
const uncheckedMarks = new Set(["inlineCode", "link"]);

/** A stretch of checked text and where it starts in the document. */
export interface TextRun {
  start: number;
  text: string;
}

function blockRuns(block: Node, position: number, runs: TextRun[]): void {
  let run: TextRun | null = null;
  const end = () => {
    if (run && run.text.trim() !== "") runs.push(run);
    run = null;
  };
  block.forEach((child, offset) => {
    const checked = child.isText && !child.marks.some((mark) => uncheckedMarks.has(mark.type.name));
    if (!checked) return end();
    run ??= { start: position + 1 + offset, text: "" };
    run.text += child.text;
  });
  end();
}

/**
 * The checked runs of the textblocks between from and to that are not in `seen` yet, and the
 * stretch those blocks cover.
 */
function runsBetween(doc: Node, from: number, to: number, runs: TextRun[], seen: Set<number>): DocRange {
  const covered = { from, to };
  doc.nodesBetween(from, to, (node, position) => {
    if (uncheckedBlocks.has(node.type.name)) return false;
    if (!node.isTextblock) return true;
    covered.from = Math.min(covered.from, position);
    covered.to = Math.max(covered.to, position + node.nodeSize);
    if (!seen.has(position)) blockRuns(node, position, runs);
    seen.add(position);
    return false;
  });
  return covered;
}

export function textRuns(doc: Node): TextRun[] {
  const runs: TextRun[] = [];
  runsBetween(doc, 0, doc.content.size, runs, new Set());
  return runs;
}

/**
 * What a check covers: the whole text, or only the textblocks at and beside what edits
 * rewrote since the last one, with the stretches whose marks its answer replaces.
 */
export function checkedRuns(doc: Node, unchecked: readonly DocRange[] | null): { runs: TextRun[]; within: DocRange[] | null } {
  if (unchecked === null) return { runs: textRuns(doc), within: null };
  const runs: TextRun[] = [];
  const seen = new Set<number>();
  const within = unchecked.map(({ from, to }) => runsBetween(doc, Math.max(0, from - 1), Math.min(doc.content.size, to + 1), runs, seen));
  return { runs: runs.sort((a, b) => a.start - b.start), within };
}
