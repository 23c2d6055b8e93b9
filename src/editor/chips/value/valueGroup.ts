// Numbers, sums and durations as the editors mount them, in their registration order: the reader,
// the four nodes, their views, the typed triggers, the total recompute and the arrow keys into a
// chip's input; the insert menu's four items.
import { $prose } from "@milkdown/kit/utils";
import { chipConstruction } from "../chipConstruction";
import { defineGroup } from "../noteSyntaxGroup";
import { chipArrowsPlugin } from "./chipArrows";
import { sumListRecompute } from "./sumRecompute";
import { totalDom, valueInputDom } from "./valueInputView";
import { insertValueChip, valueTriggerPlugin } from "./valueInsert";
import { numKind, sumKind, tnumKind, tsumKind, valueKinds } from "./valueKinds";
import "./valueChips.css";

export const valueGroup = defineGroup("values", () => {
  const constructions = valueKinds.map((kind) =>
    chipConstruction(kind, (node, context) => (kind.total ? totalDom(node, kind) : valueInputDom(node, context, kind))),
  );
  return {
    remark: constructions.flatMap((c) => c.remark),
    nodes: constructions.flatMap((c) => c.schema),
    views: constructions.map((c) => c.view),
    plugins: [$prose(valueTriggerPlugin), $prose(sumListRecompute), $prose(chipArrowsPlugin)],
    menuActions: {
      num: insertValueChip(numKind),
      sum: insertValueChip(sumKind),
      tnum: insertValueChip(tnumKind),
      tsum: insertValueChip(tsumKind),
    },
  };
});
