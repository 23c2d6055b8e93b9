// Keeps list totals current: after a batch that changed the document, the totals on the own
// line of every list item the batch touched, and of every item around it, are set to what they
// add up, only where they differ, in one appended transaction marked so that it never triggers
// this again. Opening a note recomputes nothing.
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import { nestedTotal, ownLineChips, touchedListItems } from "./listTotals";
import { valuePairs } from "./valueKinds";

export const sumListRecomputeKey = new PluginKey("sumListRecompute");

export function sumListRecompute(): Plugin {
  return new Plugin({
    key: sumListRecomputeKey,
    appendTransaction(transactions, _old, state) {
      if (!transactions.some((tr) => tr.docChanged) || transactions.some((tr) => tr.getMeta(sumListRecomputeKey))) return null;
      const tr = state.tr;
      for (const item of touchedListItems(transactions, state.doc)) {
        for (const { leaf, total } of valuePairs) {
          const totals = ownLineChips(item, total.node);
          if (totals.length === 0) continue;
          const sum = nestedTotal(item.node, leaf);
          for (const chip of totals) if (chip.node.attrs.value !== sum) tr.setNodeAttribute(chip.pos, "value", sum);
        }
      }
      return tr.docChanged ? tr.setMeta(sumListRecomputeKey, true) : null;
    },
  });
}
