// Creating value chips: the typed triggers "+num ", "=sum ", "+tnum ", "=tsum " inside a list
// item, and the insert menu's commands. A new leaf takes the focus into its input; a new total
// leaves it with the editor and gets its value from the recompute in the same edit.
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { isInListItem, typedTriggerAt } from "../../insertMenu/typedTrigger";
import { CHIP_INPUT_CLASS } from "./valueInputView";
import { valueKinds, type ValueKind } from "./valueKinds";

const byTrigger = new Map<string, ValueKind>(valueKinds.map((kind) => [`${kind.marker} `, kind]));

/** Gives the input of the leaf chip at `pos` the focus, its whole text selected. */
export function focusChipInput(view: EditorView, pos: number): void {
  const dom = view.nodeDOM(pos);
  const input = dom instanceof HTMLElement ? dom.querySelector<HTMLInputElement>(`.${CHIP_INPUT_CLASS}`) : null;
  input?.focus();
  input?.select();
}

function placed(view: EditorView, pos: number, kind: ValueKind) {
  if (kind.total) view.focus();
  else focusChipInput(view, pos);
}

export function valueTriggerPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("valueChipTriggers"),
    props: {
      handleTextInput(view, from, to, text) {
        if (from !== to) return false;
        const trigger = typedTriggerAt(view.state.doc, from, text);
        const kind = trigger && byTrigger.get(trigger.text);
        if (!kind) return false;
        const start = from + text.length - trigger.text.length;
        const chip = view.state.schema.nodes[kind.node]!.create({ value: 0 });
        view.dispatch(view.state.tr.replaceWith(start, to, chip).scrollIntoView());
        placed(view, start, kind);
        return true;
      },
    },
  });
}

/** The insert menu's command for one kind: a chip at the selection's start, only inside a list item. */
export function insertValueChip(kind: ValueKind) {
  return (view: EditorView) => {
    const { $from, from } = view.state.selection;
    if (!isInListItem($from)) return;
    view.dispatch(view.state.tr.insert(from, view.state.schema.nodes[kind.node]!.create({ value: 0 })).scrollIntoView());
    placed(view, from, kind);
  };
}
