// The lines the rich editor may have lost words of, marked in the raw editor while its notice
// stands; recomputed from the same words after every edit.
import { type EditorState, type Extension, RangeSetBuilder, StateEffect, StateField } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView } from "@codemirror/view";
import { lineHoldsAnyWord, lowerCaseWords } from "./integrityLines";

/** The highlight words; an empty list clears the highlight. */
export const setIntegrityWords = StateEffect.define<readonly string[]>();

const lineMark = Decoration.line({ class: "tsl-integrity-line" });

interface IntegrityState {
  words: Set<string>;
  decorations: DecorationSet;
}

function decorationsFor(state: EditorState, words: ReadonlySet<string>): DecorationSet {
  if (words.size === 0) return Decoration.none;
  const builder = new RangeSetBuilder<Decoration>();
  for (let number = 1; number <= state.doc.lines; number++) {
    const line = state.doc.line(number);
    if (lineHoldsAnyWord(line.text, words)) builder.add(line.from, line.from, lineMark);
  }
  return builder.finish();
}

const integrityField = StateField.define<IntegrityState>({
  create: () => ({ words: new Set(), decorations: Decoration.none }),
  update(value, transaction) {
    let words = value.words;
    for (const effect of transaction.effects) if (effect.is(setIntegrityWords)) words = lowerCaseWords(effect.value);
    if (words === value.words && !transaction.docChanged) return value;
    return { words, decorations: decorationsFor(transaction.state, words) };
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value.decorations),
});

export function integrityHighlight(): Extension {
  return integrityField;
}

/** The start of the first highlighted line, or null when none is. */
export function firstHighlightedLine(state: EditorState): number | null {
  const cursor = state.field(integrityField).decorations.iter();
  return cursor.value ? cursor.from : null;
}
