// A plug-in that corrects list items after a change (totals, roll-ups): after every batch that
// changed the document, the items the batch touched and every item around them are handed to
// `correct`, and whatever it set goes in one appended transaction marked with the plug-in's own
// key, so that it never triggers itself. Opening a note corrects nothing.
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { touchedListItems, type ListItemAt } from "./listTotals";

export function listCorrectionPlugin(key: PluginKey, correct: (item: ListItemAt, tr: Transaction) => void): Plugin {
  return new Plugin({
    key,
    appendTransaction(transactions, _old, state) {
      if (!transactions.some((tr) => tr.docChanged) || transactions.some((tr) => tr.getMeta(key))) return null;
      const tr = state.tr;
      for (const item of touchedListItems(transactions, state.doc)) correct(item, tr);
      return tr.docChanged ? tr.setMeta(key, true) : null;
    },
  });
}
