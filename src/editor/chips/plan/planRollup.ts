// Added-up plans ("=plan[=…]") on a list item's own line hold the sum of the fixed plans nested
// below it, of the line's kind: set for the items a change touched and every item around them,
// only where they differ.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { PluginKey } from "@milkdown/kit/prose/state";
import { addUpPlans, formatPlan, parsePlan, type PlanValue } from "../../../syntax";
import { listCorrectionPlugin } from "../value/listCorrection";
import { lineKind, nestedList, ownLineChips } from "../value/listTotals";
import { planKind, planOfMeasure } from "./planKind";

export interface RollupPart {
  plan: PlanValue;
  /** The text of the part's line without its chips, trimmed. */
  label: string;
}

export interface Rollup {
  plan: PlanValue;
  parts: RollupPart[];
}

/** The roll-up of a list item: its nested fixed plans of its own line's kind (else the first part's). */
export function rollupOf(item: ProseNode): Rollup {
  const parts: RollupPart[] = [];
  nestedList(item)?.descendants((node) => {
    if (!node.isTextblock) return true;
    node.forEach((child) => {
      if (child.type.name !== planKind.node) return;
      const plan = parsePlan(String(child.attrs.value));
      if (plan && !plan.addedUp) parts.push({ plan, label: node.textContent.trim() });
    });
    return false;
  });
  const own = item.firstChild ? lineKind(item.firstChild) : null;
  const kind = own ? planOfMeasure(own) : (parts[0]?.plan.kind ?? null);
  const kept = parts.filter((part) => part.plan.kind === kind);
  return { plan: addUpPlans(kept.map((part) => part.plan), kind), parts: kept };
}

export const planRollupKey = new PluginKey("planRollup");

export function planRollupPlugin() {
  return listCorrectionPlugin(planRollupKey, (item, tr) => {
    const addedUp = ownLineChips(item, planKind.node).filter((chip) => parsePlan(String(chip.node.attrs.value))?.addedUp);
    if (addedUp.length === 0) return;
    const value = formatPlan(rollupOf(item.node).plan);
    for (const chip of addedUp) if (chip.node.attrs.value !== value) tr.setNodeAttribute(chip.pos, "value", value);
  });
}
