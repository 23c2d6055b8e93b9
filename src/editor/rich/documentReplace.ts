// The rich editor takes a text changed elsewhere (a sync run's merge) in place: the blocks that
// stay are left alone, and within a changed stretch of blocks only what differs is replaced, so
// the caret, the selection, the focus and the scroll stay, mapped through the change. The change
// is no edit of the user's: it is not in the undo history, and the change report passes it over.
import { Fragment, type Node as ProseNode } from "@milkdown/kit/prose/model";
import type { EditorState, Transaction } from "@milkdown/kit/prose/state";
import { changedStretches } from "../../format/sequenceMatch";

/** The meta key of a transaction that brought a text changed elsewhere. */
export const textFromElsewhere = "tslTextFromElsewhere";

// Beyond this many block pairs to weigh, the changed middle is replaced as one stretch.
const maxBlockPairs = 1_000_000;

function blocksOf(doc: ProseNode): ProseNode[] {
  const blocks: ProseNode[] = [];
  doc.forEach((block) => blocks.push(block));
  return blocks;
}

/** Where each block starts, and the content's size after the last. */
function blockStarts(blocks: readonly ProseNode[]): number[] {
  const starts = [0];
  for (const block of blocks) starts.push(starts.at(-1)! + block.nodeSize);
  return starts;
}

/** The transaction that turns the state's document into `next`; null when they are alike. */
export function replaceDocument(state: EditorState, next: ProseNode): Transaction | null {
  const before = blocksOf(state.doc);
  const after = blocksOf(next);
  const stretches = changedStretches(before, after, (a, b) => a.eq(b), maxBlockPairs);
  if (stretches.length === 0) return null;
  const startsBefore = blockStarts(before);
  const startsAfter = blockStarts(after);
  const tr = state.tr;
  // From the end, so that the positions of the stretches before stay as they were.
  for (const stretch of stretches.reverse()) {
    const removed = Fragment.fromArray(before.slice(stretch.from, stretch.to));
    const inserted = Fragment.fromArray(after.slice(stretch.otherFrom, stretch.otherTo));
    const start = removed.findDiffStart(inserted) ?? 0;
    let { a: endRemoved, b: endInserted } = removed.findDiffEnd(inserted) ?? { a: removed.size, b: inserted.size };
    // Repeated content lets the common end reach back past the common start.
    const overlap = start - Math.min(endRemoved, endInserted);
    if (overlap > 0) {
      endRemoved += overlap;
      endInserted += overlap;
    }
    const from = startsBefore[stretch.from]!;
    const to = startsAfter[stretch.otherFrom]!;
    tr.replace(from + start, from + endRemoved, next.slice(to + start, to + endInserted));
  }
  return tr.setMeta("addToHistory", false).setMeta(textFromElsewhere, true);
}
