// Embedded data-URI images fold into short labels while the raw editor has no focus, so that a
// note holding a photo stays readable; the text itself never changes.
import { type Extension, StateEffect, StateField, type EditorState } from "@codemirror/state";
import { Decoration, type DecorationSet, EditorView, WidgetType } from "@codemirror/view";
import { foldedImageRanges } from "../format/formatHelpers";

export const setImagesFolded = StateEffect.define<boolean>();

class FoldLabel extends WidgetType {
  constructor(readonly label: string) {
    super();
  }
  override eq(other: FoldLabel): boolean {
    return other.label === this.label;
  }
  toDOM(): HTMLElement {
    const span = document.createElement("span");
    span.className = "tsl-raw-fold-placeholder";
    span.textContent = this.label;
    return span;
  }
  // Events go on to the editor: a click on the label focuses it, which unfolds.
  override ignoreEvent(): boolean {
    return false;
  }
}

interface FoldState {
  folded: boolean;
  decorations: DecorationSet;
}

// Unfolded there is nothing to show, so nothing is searched: typing in a large note costs no scan.
function decorationsFor(state: EditorState, folded: boolean): DecorationSet {
  if (!folded) return Decoration.none;
  const ranges = foldedImageRanges(state.doc.toString());
  return Decoration.set(ranges.map(({ from, to, label }) => Decoration.replace({ widget: new FoldLabel(label) }).range(from, to)));
}

const imageFoldField = StateField.define<FoldState>({
  create: (state) => ({ folded: true, decorations: decorationsFor(state, true) }),
  update(value, transaction) {
    let folded = value.folded;
    for (const effect of transaction.effects) if (effect.is(setImagesFolded)) folded = effect.value;
    if (folded === value.folded && !transaction.docChanged) return value;
    return { folded, decorations: decorationsFor(transaction.state, folded) };
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value.decorations),
});

export function imageFolds(): Extension {
  return imageFoldField;
}

export function imagesFolded(state: EditorState): boolean {
  return state.field(imageFoldField).folded;
}
