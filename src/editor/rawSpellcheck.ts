// Misspellings in the raw editor: the marks of the last check, mapped through every edit, the
// word being typed left unmarked, and the range the spelling bar points at.
import { type EditorState, type Extension, StateEffect, StateField } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView } from "@codemirror/view";
import type { MisspelledRange } from "../api/commands/spelling";
import type { Misspelling } from "./noteTextEditor";

const setMisspelled = StateEffect.define<readonly MisspelledRange[]>();
const setCurrent = StateEffect.define<{ from: number; to: number } | null>();

interface SpellField {
  misspelled: DecorationSet;
  /** Where the user is typing, or null. */
  typingAt: number | null;
  current: { from: number; to: number } | null;
}

const misspelledMark = Decoration.mark({ class: "tsl-misspelled" });
const currentMark = Decoration.mark({ class: "tsl-find-match tsl-find-match--current" });

const spellField = StateField.define<SpellField>({
  create: () => ({ misspelled: Decoration.none, typingAt: null, current: null }),
  update(value, transaction) {
    let { misspelled, typingAt, current } = value;
    misspelled = misspelled.map(transaction.changes);
    if (current) {
      const from = transaction.changes.mapPos(current.from, 1);
      const to = transaction.changes.mapPos(current.to, -1);
      current = from < to ? { from, to } : null;
    }
    const selection = transaction.state.selection.main;
    if (transaction.docChanged) typingAt = selection.empty ? selection.head : null;
    else if (transaction.selection) typingAt = null;
    for (const effect of transaction.effects) {
      if (effect.is(setMisspelled)) {
        const length = transaction.state.doc.length;
        const inside = effect.value.filter(([start, end]) => start < end && end <= length);
        misspelled = Decoration.set(inside.map(([start, end]) => misspelledMark.range(start, end)));
      }
      if (effect.is(setCurrent)) current = effect.value;
    }
    return { misspelled, typingAt, current };
  },
  provide: (field) => [
    EditorView.decorations.from(field, ({ misspelled, typingAt }) =>
      typingAt === null ? misspelled : misspelled.update({ filter: (from, to) => typingAt < from || typingAt > to }),
    ),
    EditorView.decorations.from(field, ({ current }) => (current ? Decoration.set([currentMark.range(current.from, current.to)]) : Decoration.none)),
  ],
});

export function rawSpellcheck(): Extension {
  return spellField;
}

/** Every marked word in document order. */
export function misspellingsOf(state: EditorState): Misspelling[] {
  const found: Misspelling[] = [];
  const iterator = state.field(spellField).misspelled.iter();
  for (; iterator.value; iterator.next()) {
    found.push({ from: iterator.from, to: iterator.to, word: state.sliceDoc(iterator.from, iterator.to) });
  }
  return found;
}

/** The new marks, in one update that is no text change. */
export function showMisspelled(view: EditorView, ranges: readonly MisspelledRange[]): void {
  view.dispatch({ effects: setMisspelled.of(ranges) });
}

export function markCurrent(view: EditorView, misspelling: Misspelling | null): void {
  const range = misspelling ? { from: misspelling.from, to: misspelling.to } : null;
  const effects: StateEffect<unknown>[] = [setCurrent.of(range)];
  if (range) effects.push(EditorView.scrollIntoView(range.from, { y: "center" }));
  view.dispatch({ effects });
}

/** Replaces the word when the text still holds it there; answers whether it did. */
export function replaceWord(view: EditorView, from: number, to: number, word: string, replacement: string): boolean {
  if (from < 0 || to > view.state.doc.length || view.state.sliceDoc(from, to) !== word) return false;
  view.dispatch({ changes: { from, to, insert: replacement } });
  return true;
}
