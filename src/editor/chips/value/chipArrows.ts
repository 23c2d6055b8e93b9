// Left or Right next to a +num or +tnum chip moves the focus into its input, before the editor
// handles the key; next to a total the editor keeps its own behaviour.
import { Plugin, PluginKey, TextSelection } from "@milkdown/kit/prose/state";
import { focusChipInput } from "./valueInsert";
import { numKind, tnumKind } from "./valueKinds";

const editable = new Set([numKind.node, tnumKind.node]);

export function chipArrowsPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("valueChipArrows"),
    view(view) {
      const onKey = (event: KeyboardEvent) => {
        if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
        // Only keys typed in the editor's own text; a chip's or a block's input keeps its keys.
        if (event.target !== view.dom) return;
        const { selection } = view.state;
        if (!(selection instanceof TextSelection) || !selection.empty) return;
        const $at = selection.$from;
        const next = event.key === "ArrowRight" ? $at.nodeAfter : $at.nodeBefore;
        if (!next || !editable.has(next.type.name)) return;
        event.preventDefault();
        focusChipInput(view, event.key === "ArrowRight" ? $at.pos : $at.pos - next.nodeSize);
      };
      view.dom.addEventListener("keydown", onKey, true);
      return { destroy: () => view.dom.removeEventListener("keydown", onKey, true) };
    },
  });
}
