// The raw editor takes a text changed elsewhere (a sync run's merge) in place: only what differs
// is replaced, so the caret, the selection, the focus and the scroll stay, mapped through the
// change. The change is no edit of the user's: it is not in the undo history and not reported.
import { Annotation, Transaction } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { textChanges } from "../format/textChanges";

const fromElsewhere = Annotation.define<true>();

/** Whether the transaction brought a text changed elsewhere. */
export function isTextFromElsewhere(tr: Transaction): boolean {
  return tr.annotation(fromElsewhere) === true;
}

export function replaceRawText(view: EditorView, text: string): void {
  const changes = textChanges(view.state.doc.toString(), text);
  if (changes.length === 0) return;
  view.dispatch({ changes, annotations: [fromElsewhere.of(true), Transaction.addToHistory.of(false), Transaction.remote.of(true)] });
}
