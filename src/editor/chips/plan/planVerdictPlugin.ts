// How each plan chip's line is doing against it: a node decoration per plan chip with its state
// (data-state), its hover text, and the label its view shows, kept for the lines edits touch.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Decoration } from "@milkdown/kit/prose/view";
import { t } from "../../../i18n/messages";
import {
  comparePlan,
  formatPlanLabel,
  parsePlan,
  planAmountLabel,
  signedGapText,
  type PlanState,
  type PlanValue,
} from "../../../syntax";
import { lineDecorationPlugin } from "../lineDecorations";
import { lineMeasure } from "../value/listTotals";
import { measureOfPlan, planKind } from "./planKind";

/** What the decoration hands the chip's view. */
export interface PlanDisplay {
  state: PlanState;
  label: string;
}

export const PLAN_DISPLAY_SPEC = "planDisplay";

/** The actual a plan compares with: the line's measure of the plan's kind. */
export function planActual(line: ProseNode, plan: PlanValue) {
  return plan.kind === null ? null : lineMeasure(line, measureOfPlan(plan.kind));
}

/** The state, label and hover text of a plan payload on a line. */
export function planDisplay(line: ProseNode, payload: string): PlanDisplay & { title: string | null } {
  const plan = parsePlan(payload);
  if (!plan) return { state: "quiet", label: "?", title: null };
  const actual = planActual(line, plan);
  const verdict = comparePlan(plan, actual?.value ?? null);
  const label = formatPlanLabel(plan);
  const hint = t("planChip.clickHint");
  if (verdict.state === "quiet") {
    const why = plan.kind === null ? "planChip.nothingBelow" : actual ? "planChip.nothingLogged" : "planChip.nothingToCompare";
    return { state: "quiet", label, title: `${t("planChip.tipPlan", { plan: label })} · ${t(why)}\n${hint}` };
  }
  const kind = plan.kind!;
  const compared = t("planChip.tipCompared", { plan: label, actual: planAmountLabel(actual!.value, kind) });
  if (verdict.state === "on") return { state: "on", label: "✓", title: `${compared} · ${t("planChip.onPlan")}\n${hint}` };
  const gap = planAmountLabel(Math.abs(verdict.gap), kind);
  const words = t(verdict.state === "over" ? "planChip.overPlan" : "planChip.underPlan", { gap });
  return { state: verdict.state, label: signedGapText(verdict.gap, kind), title: `${compared} · ${words}\n${hint}` };
}

export function planVerdictPlugin() {
  return lineDecorationPlugin("planVerdict", (line, start) => {
    const decorations: Decoration[] = [];
    line.forEach((child, offset) => {
      if (child.type.name !== planKind.node) return;
      const { title, ...display } = planDisplay(line, String(child.attrs.value));
      const attrs: Record<string, string> = { "data-state": display.state };
      if (title) attrs.title = title;
      decorations.push(Decoration.node(start + offset, start + offset + child.nodeSize, attrs, { [PLAN_DISPLAY_SPEC]: display }));
    });
    return decorations;
  });
}
