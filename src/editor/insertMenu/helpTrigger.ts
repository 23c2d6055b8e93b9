// ":help " typed anywhere in the text opens the help panel; the trigger itself is removed.
import { Plugin } from "@milkdown/kit/prose/state";
import { inCodeBlock, matchTypedTrigger } from "./typedTrigger";

const helpTrigger = ":help ";

export function helpTriggerPlugin(onOpenHelp: () => void) {
  return new Plugin({
    props: {
      handleTextInput(view, from, to, text) {
        if (from !== to || inCodeBlock(view.state.doc.resolve(from))) return false;
        if (matchTypedTrigger(view.state.doc, from, text, helpTrigger, false) === null) return false;
        // The typed text ends the trigger: what is already in the document is the rest of it.
        const typedBefore = helpTrigger.length - text.length;
        view.dispatch(view.state.tr.delete(from - typedBefore, to));
        onOpenHelp();
        return true;
      },
    },
  });
}
