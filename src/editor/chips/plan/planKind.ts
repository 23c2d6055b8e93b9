// The plan marker "=plan[…]" as a chip kind: the payload is kept exactly as stored, and only one
// that the stored plan grammar reads becomes a chip.
import { MARKER_NODES, parsePlan, type PlanKind } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";
import type { MeasureKind } from "../value/valueKinds";
import type { TextChipFields } from "../when/whenKind";

export const planKind: ChipKind<TextChipFields> = {
  marker: "=plan",
  mdastType: "planChip",
  node: MARKER_NODES["=plan"]!,
  dataType: "plan-chip",
  remarkId: "planChipRemark",
  defaults: { value: "" },
  read: (payload) => (parsePlan(payload) ? { value: payload } : null),
  write: (fields) => fields.value,
  toHtml: (fields) => ({ attrs: { "data-value": fields.value, class: "tsl-plan-chip" }, text: `◎ ${fields.value}` }),
  fromHtml: (el) => ({ value: el.getAttribute("data-value") ?? "" }),
};

/** A plan's kind as the line measures name it. */
export const measureOfPlan = (kind: PlanKind): MeasureKind => (kind === "number" ? "num" : "dur");
/** A line measure's kind as plans name it. */
export const planOfMeasure = (kind: MeasureKind): PlanKind => (kind === "num" ? "number" : "duration");
