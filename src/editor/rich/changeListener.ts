// The rich view's change report: 200 ms after the last transaction that changed the document and
// went into the undo history, the document as that transaction left it is handed on, unless it
// equals the one handed on before. It stands in for the framework's listener, which writes the
// whole note once when the editor starts and again after every pause; here the receiver writes
// it, through the per-block store. A text changed elsewhere becomes what was handed on: what was
// typed before it was handed over by the flush that preceded it.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { $prose } from "@milkdown/kit/utils";
import { textFromElsewhere } from "./documentReplace";

const quietMs = 200;

/** Whether the undo history records the transaction: what a plug-in appended goes with the
 * transaction it was appended to, as the history judges it. */
export function recorded(tr: Transaction): boolean {
  const root = tr.getMeta("appendedTransaction") as Transaction | undefined;
  return tr.getMeta("addToHistory") !== false && root?.getMeta("addToHistory") !== false;
}

export function changeListener(onChanged: (doc: ProseNode) => void) {
  return $prose(() => {
    let reported: ProseNode | null = null;
    let latest: ProseNode | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const fire = () => {
      timer = null;
      if (!latest || !reported || reported.eq(latest)) return;
      reported = latest;
      onChanged(latest);
    };
    return new Plugin({
      key: new PluginKey("tslChangeListener"),
      state: {
        init: (_config, state) => {
          reported = state.doc;
        },
        apply: (tr) => {
          if (tr.getMeta(textFromElsewhere) === true) {
            reported = latest = tr.doc;
            if (timer !== null) clearTimeout(timer);
            timer = null;
            return;
          }
          // A report still to come hands on the document as it stands, with what came in since
          // unrecorded (the rest of a big note).
          if (tr.docChanged && timer !== null) latest = tr.doc;
          if (!(tr.docChanged || tr.storedMarksSet) || !recorded(tr)) return;
          latest = tr.doc;
          if (timer !== null) clearTimeout(timer);
          timer = setTimeout(fire, quietMs);
        },
      },
      view: () => ({
        destroy: () => {
          if (timer !== null) clearTimeout(timer);
          timer = null;
        },
      }),
    });
  });
}
