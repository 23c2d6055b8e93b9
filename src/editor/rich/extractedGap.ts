// Extracting a selection that held whole paragraphs leaves the paragraph the cursor is in empty;
// written back, an empty paragraph is the "<br />" line the writer keeps an empty line with, HTML
// the note never had where the raw view's extract leaves nothing. That empty paragraph goes too,
// unless it is all the note holds.
import type { Transaction } from "@milkdown/kit/prose/state";

/** The transaction with the empty top-level paragraph its deletion left at the cursor removed. */
export function withoutExtractedGap(tr: Transaction): Transaction {
  const { $from } = tr.selection;
  const paragraph = $from.parent;
  if ($from.depth !== 1 || paragraph.type.name !== "paragraph" || paragraph.content.size > 0 || tr.doc.childCount < 2) return tr;
  return tr.delete($from.before(), $from.after());
}
