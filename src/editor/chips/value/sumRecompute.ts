// Keeps list totals current: the totals on the own line of every list item a change touched, and
// of every item around it, are set to what they add up, only where they differ.
import { PluginKey } from "@milkdown/kit/prose/state";
import { listCorrectionPlugin } from "./listCorrection";
import { nestedTotal, ownLineChips } from "./listTotals";
import { valuePairs } from "./valueKinds";

export const sumListRecomputeKey = new PluginKey("sumListRecompute");

export function sumListRecompute() {
  return listCorrectionPlugin(sumListRecomputeKey, (item, tr) => {
    for (const { leaf, total } of valuePairs) {
      const totals = ownLineChips(item, total.node);
      if (totals.length === 0) continue;
      const sum = nestedTotal(item.node, leaf);
      for (const chip of totals) if (chip.node.attrs.value !== sum) tr.setNodeAttribute(chip.pos, "value", sum);
    }
  });
}
