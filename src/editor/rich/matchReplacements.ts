// Every find match replaced in one step, with the marks each replacement would take were it typed
// over its match from the last match back to the first: the marks of the text it replaces, less
// those that do not extend past their end (a link) where the text after the match lacks them;
// the transaction's stored marks, when it has them, for the first one typed (the last match).
import { Fragment, type Mark, type Node } from "@milkdown/kit/prose/model";
import { type EditorState, Selection, TextSelection, type Transaction } from "@milkdown/kit/prose/state";
import { StepMap } from "@milkdown/kit/prose/transform";
import type { FindMatch, FindState } from "../noteTextEditor";
import { nodesInRanges } from "./rangeWalks";
import { type TextReplacement, TextReplacementsStep } from "./textReplacementsStep";

function marksBefore(marks: readonly Mark[], after: readonly Mark[] | null): readonly Mark[] {
  return marks.filter((mark) => mark.type.spec.inclusive !== false || (after !== null && mark.isInSet(after)));
}

/** The step, or null when a match is not inside one text node of a textblock. */
export function matchReplacements(doc: Node, matches: readonly FindMatch[], replacement: string, storedMarks: readonly Mark[] | null): TextReplacementsStep | null {
  const { schema } = doc.type;
  const replacements: TextReplacement[] = [];
  let next = 0;
  let fits = true;
  nodesInRanges(doc, matches, (block, pos) => {
    if (!block.inlineContent) return true;
    const start = pos + 1;
    // This block's matches, their marks worked out from its end back, as typing them would.
    const inBlock: FindMatch[] = [];
    while (next < matches.length && matches[next]!.to <= pos + block.nodeSize - 1) inBlock.push(matches[next++]!);
    const made: TextReplacement[] = [];
    let after: readonly Mark[] | null = null;
    let at = inBlock.length - 1;
    for (let index = block.childCount - 1, end = block.content.size; index >= 0; index -= 1) {
      const child = block.child(index);
      const childStart = end - child.nodeSize;
      let tail = start + end;
      while (at >= 0 && inBlock[at]!.from >= start + childStart) {
        const match = inBlock[at--]!;
        if (!child.isText || match.to > start + end) fits = false;
        if (match.to < tail) after = child.marks;
        const last = matches.length - 1 === next - inBlock.length + at + 1;
        const marks: readonly Mark[] = last && storedMarks ? storedMarks : marksBefore(child.marks, after);
        const content = replacement === "" ? Fragment.empty : Fragment.from(schema.text(replacement, marks));
        made.push({ from: match.from, to: match.to, content });
        if (replacement !== "") after = marks;
        tail = match.from;
      }
      if (tail > start + childStart) after = child.marks;
      end = childStart;
    }
    if (at >= 0) fits = false;
    replacements.push(...made.reverse());
    return false;
  });
  return fits && replacements.length === matches.length ? new TextReplacementsStep(replacements) : null;
}

export function replaceRange(transaction: Transaction, match: FindMatch, replacement: string): void {
  if (replacement === "") transaction.delete(match.from, match.to);
  else transaction.insertText(replacement, match.from, match.to);
}

/**
 * Where the caret goes when typing over the matches from the last back to the first collapses
 * the selection, as typing does once a selection ends where the typed text ends; null when it never does.
 */
function collapsedCaret(state: EditorState, matches: readonly FindMatch[], length: number): number | null {
  const { selection } = state;
  if (length === 0 || selection.empty || !(selection instanceof TextSelection)) return null;
  let { anchor, head } = selection;
  let caret: number | null = null;
  for (let index = matches.length - 1; index >= 0; index -= 1) {
    const { from, to } = matches[index]!;
    const map = new StepMap([from, to - from, length]);
    if (caret !== null) caret = map.map(caret);
    else {
      anchor = map.map(anchor);
      head = map.map(head);
      if (anchor !== head && Math.max(anchor, head) === from + length) caret = from + length;
    }
  }
  return caret;
}

/** Every match replaced in one step, as replacing each from the last back to the first would. */
export function replaceAllTransaction(state: EditorState, find: FindState): Transaction {
  const transaction = state.tr;
  const step = matchReplacements(state.doc, find.matches, find.replaceQuery, state.storedMarks);
  if (step && !transaction.maybeStep(step).failed) {
    const caret = collapsedCaret(state, find.matches, find.replaceQuery.length);
    if (caret !== null) transaction.setSelection(Selection.near(transaction.doc.resolve(caret)));
    return transaction;
  }
  // From the last match back, so the earlier ranges still hold.
  for (const match of [...find.matches].reverse()) replaceRange(transaction, match, find.replaceQuery);
  return transaction;
}
