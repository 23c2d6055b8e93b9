// The find bar's matches inside code blocks. A code block of the rich view is a code editor of its
// own, which draws none of the rich view's decorations; so each one marks the query's matches in
// its text itself, as the rich view finds them (any case, without overlap), while find is open.
// The current match shows there as the code editor's selection, which follows the rich view's.
import { RangeSetBuilder, StateEffect } from "@codemirror/state";
import { Decoration, type DecorationSet, type EditorView, ViewPlugin, type ViewUpdate } from "@codemirror/view";

const matchMark = Decoration.mark({ class: "tsl-find-match" });

/** The marks of every match of `query` in `text`; none for an empty query. */
export function codeMatchRanges(text: string, query: string): { from: number; to: number }[] {
  if (query === "") return [];
  const needle = query.toLowerCase();
  const lower = text.toLowerCase();
  const found = [];
  for (let at = lower.indexOf(needle); at !== -1; at = lower.indexOf(needle, at + needle.length)) {
    found.push({ from: at, to: at + needle.length });
  }
  return found;
}

/** One rich view's code-block marks: `extension` goes into every code block, `show` takes the open query ("" when find is closed). */
export function codeBlockFind() {
  let query = "";
  const views = new Set<EditorView>();
  const requery = StateEffect.define<null>();

  const marksOf = (view: EditorView): DecorationSet => {
    const builder = new RangeSetBuilder<Decoration>();
    for (const range of codeMatchRanges(view.state.doc.toString(), query)) builder.add(range.from, range.to, matchMark);
    return builder.finish();
  };

  const extension = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(readonly view: EditorView) {
        views.add(view);
        this.decorations = marksOf(view);
      }
      update(update: ViewUpdate) {
        const asked = update.transactions.some((transaction) => transaction.effects.some((effect) => effect.is(requery)));
        if (asked || update.docChanged) this.decorations = marksOf(update.view);
      }
      destroy() {
        views.delete(this.view);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );

  return {
    extension,
    show(next: string): void {
      if (next === query) return;
      query = next;
      for (const view of views) view.dispatch({ effects: requery.of(null) });
    },
  };
}
