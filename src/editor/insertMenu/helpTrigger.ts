// ":help " typed anywhere in the text opens the help panel; the trigger itself is removed.
import { Plugin } from "@milkdown/kit/prose/state";
import { typedTriggerAt } from "./typedTrigger";

export function helpTriggerPlugin(onOpenHelp: () => void) {
  return new Plugin({
    props: {
      handleTextInput(view, from, to, text) {
        if (from !== to) return false;
        const trigger = typedTriggerAt(view.state.doc, from, text);
        if (trigger?.opens !== "help") return false;
        // The typed text ends the trigger: what is already in the document is the rest of it.
        const typedBefore = trigger.text.length - text.length;
        view.dispatch(view.state.tr.delete(from - typedBefore, to).scrollIntoView());
        onOpenHelp();
        return true;
      },
    },
  });
}
