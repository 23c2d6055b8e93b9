// Copying and cutting around hidden rows: what is copied leaves the hidden rows out, and a cut
// leaves them in the note, after the list item where the cut began or as a list of their own.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import { enclosingListItem } from "../value/listTotals";
import { hiddenRanges } from "./filterPlugin";

/** The hidden rows wholly inside the selection, outermost only, in document order. */
function hiddenInSelection(state: EditorState): [number, number][] {
  const { from, to } = state.selection;
  return hiddenRanges(state).filter(([start, end]) => start >= from && end <= to);
}

/** The selection as a document of its own, without its hidden rows; null when none is hidden. */
export function visibleSelection(state: EditorState): ProseNode | null {
  const hidden = hiddenInSelection(state);
  if (hidden.length === 0) return null;
  const tr = state.tr;
  for (const [start, end] of [...hidden].reverse()) tr.delete(start, end);
  return tr.doc.cut(tr.mapping.map(state.selection.from), tr.mapping.map(state.selection.to));
}

/** Deletes the selection and puts its hidden rows back; null when none is hidden. */
export function cutKeepingHidden(state: EditorState): Transaction | null {
  const hidden = hiddenInSelection(state);
  if (hidden.length === 0) return null;
  const rows = hidden.map(([start]) => state.doc.nodeAt(start)!);
  const listType = state.doc.resolve(hidden[0]![0]).parent.type;
  const tr = state.tr.deleteSelection();
  const $start = tr.doc.resolve(tr.mapping.map(state.selection.from, -1));
  const item = enclosingListItem($start);
  if (item) tr.insert(item.pos + item.node.nodeSize, rows);
  else tr.insert($start.depth > 0 ? $start.after(1) : $start.pos, listType.create(null, rows));
  return tr.scrollIntoView().setMeta("uiEvent", "cut");
}

/** The `filterClipboard` plug-in; `write` gives a document's Markdown. */
export function filterClipboard(write: (doc: ProseNode) => string): Plugin {
  const take = (event: ClipboardEvent, state: EditorState) => {
    const visible = visibleSelection(state);
    if (!visible || !event.clipboardData) return false;
    event.preventDefault();
    event.clipboardData.clearData();
    event.clipboardData.setData("text/plain", write(visible));
    return true;
  };
  return new Plugin({
    key: new PluginKey("filterClipboard"),
    props: {
      handleDOMEvents: {
        copy: (view, event) => take(event, view.state),
        cut(view, event) {
          if (view.state.selection.empty || !take(event, view.state)) return false;
          const tr = cutKeepingHidden(view.state);
          if (tr) view.dispatch(tr);
          return true;
        },
      },
    },
  });
}
