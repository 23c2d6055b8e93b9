// ":help " typed anywhere in the text opens the help panel; the trigger itself is removed. While
// the window has no help panel to open, the typed text stays as it is.
import { Plugin } from "@milkdown/kit/prose/state";
import { typedTriggerAt } from "./typedTrigger";

/** `onOpenHelp` answers false when no help panel opened. */
export function helpTriggerPlugin(onOpenHelp: () => unknown) {
  return new Plugin({
    props: {
      handleTextInput(view, from, to, text) {
        if (from !== to) return false;
        const trigger = typedTriggerAt(view.state.doc, from, text);
        if (trigger?.opens !== "help") return false;
        if (onOpenHelp() === false) return false;
        // The typed text ends the trigger: what is already in the document is the rest of it.
        const typedBefore = trigger.text.length - text.length;
        view.dispatch(view.state.tr.delete(from - typedBefore, to).scrollIntoView());
        return true;
      },
    },
  });
}
