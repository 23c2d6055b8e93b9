// The box of a checklist item: drawn before the item's text, a press on it while the editor is
// editable unticks a ticked box, or ticks an open one and so removes the item's status chips.
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { isChecklistItem, tickTaskItem } from "./taskItems";

export const taskBoxes = new Plugin({
  key: new PluginKey("taskBoxes"),
  props: {
    handleDOMEvents: {
      mousedown(view, event) {
        // The box is the item's own marker: a press on the text lands on the text's element.
        const target = event.target;
        if (!(target instanceof HTMLElement) || !target.matches('li[data-item-type="task"]') || !view.editable) return false;
        const itemPos = view.posAtDOM(target, 0) - 1;
        const item = view.state.doc.nodeAt(itemPos);
        if (!item || !isChecklistItem(item)) return false;
        event.preventDefault();
        event.stopPropagation();
        view.focus();
        const tr = item.attrs.checked ? view.state.tr.setNodeMarkup(itemPos, undefined, { ...item.attrs, checked: false }) : tickTaskItem(view.state.tr, itemPos);
        view.dispatch(tr);
        return true;
      },
    },
  },
});
