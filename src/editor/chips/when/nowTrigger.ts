// ":now " typed at a word start (not in a code block, not while the when form is open) becomes a
// when chip of the current minute at once; the insert menu's "now" does the same over the selection.
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { momentText } from "../../../syntax";
import { inCodeBlock, typedTriggerAt } from "../../insertMenu/typedTrigger";
import { whenKind } from "./whenKind";

const nowTrigger = ":now ";

export function nowTriggerPlugin(formOpen: () => boolean): Plugin {
  return new Plugin({
    key: new PluginKey("nowTrigger"),
    props: {
      handleTextInput(view, from, to, text) {
        if (from !== to || formOpen() || inCodeBlock(view.state.doc.resolve(from))) return false;
        if (typedTriggerAt(view.state.doc, from, text)?.text !== nowTrigger) return false;
        const chip = view.state.schema.nodes[whenKind.node]!.create({ value: momentText(new Date()) });
        view.dispatch(view.state.tr.replaceWith(from + text.length - nowTrigger.length, to, chip).scrollIntoView());
        return true;
      },
    },
  });
}

/** The insert menu's "now": the selection becomes a when chip of the current minute. */
export function insertNow(view: EditorView): void {
  const chip = view.state.schema.nodes[whenKind.node]!.create({ value: momentText(new Date()) });
  view.dispatch(view.state.tr.replaceSelectionWith(chip, false).scrollIntoView());
  view.focus();
}
