// What the plan form shows and commits, from its input and the line's context: the error of the
// typed text, the normalised value, the verdict of the plan being edited with its bar, and the
// preview of a new one.
import { t } from "../../../i18n/messages";
import {
  comparePlan,
  formatPlan,
  formatPlanLabel,
  gapPercent,
  parsePlan,
  planAmountLabel,
  readPlan,
  signedGapText,
  type PlanKind,
  type PlanValue,
  type PlanVerdict,
} from "../../../syntax";
import type { LineMeasure } from "../value/listTotals";
import { valueKindOf } from "../value/valueKinds";
import { measureOfPlan, planOfMeasure } from "./planKind";
import type { PlanFormContext } from "./planFormPlugin";

/** The input's first text: "=" for an added-up plan (not its sum), else the stored text. */
export function firstInput(initialText: string): string {
  return parsePlan(initialText)?.addedUp ? "=" : initialText;
}

export function formTitle(mode: "create" | "edit", initialText: string): string {
  if (mode === "create") return t("planForm.titleNew");
  return t(parsePlan(initialText)?.addedUp ? "planForm.titleAddedUp" : "planForm.titleFixed");
}

export interface InputReading {
  plan: PlanValue | null;
  /** The stored text to commit, null while there is none. */
  value: string | null;
  error: string | null;
}

/** The typed text read leniently, its error, and the normalised stored text. */
export function readInput(text: string, context: PlanFormContext): InputReading {
  if (text.trim() === "") return { plan: null, value: null, error: null };
  const read = readPlan(text, "lenient");
  if ("error" in read) return { plan: null, value: null, error: t(read.error === "order" ? "planForm.errorOrder" : "planForm.errorFormat") };
  const { plan } = read;
  if (plan.kind !== null && context.lineKind !== null && !context.measures[measureOfPlan(plan.kind)]) {
    return { plan, value: null, error: t(context.lineKind === "dur" ? "planForm.errorExpectDuration" : "planForm.errorExpectNumber") };
  }
  return { plan, value: plan.addedUp ? "=" : formatPlan(plan), error: null };
}

/** The marker of the chip a measure came from: "=sum", "+num", "=tsum", "+tnum". */
export const measureToken = (measure: LineMeasure) => valueKindOf(measure.type)!.marker;

export function actualOf(plan: PlanValue, context: PlanFormContext): LineMeasure | null {
  return plan.kind === null ? null : context.measures[measureOfPlan(plan.kind)];
}

/** The words after a signed gap, by the plan's shape. */
export function verdictWords(plan: PlanValue, verdict: PlanVerdict): string {
  const over = verdict.state === "over";
  if (!plan.range) return t(over ? "planForm.overPlan" : "planForm.underPlan");
  if (plan.low === null) return t("planForm.overLimit");
  if (plan.high === null) return t("planForm.underMinimum");
  return t(over ? "planForm.overRange" : "planForm.underRange");
}

/** The note of a quiet plan: nothing logged, nothing to compare with, or no plans below. */
export function quietNote(plan: PlanValue, context: PlanFormContext): string {
  if (plan.kind === null) return t("planForm.noPlansBelow");
  return t(actualOf(plan, context) ? "planForm.nothingLogged" : "planForm.nothingToCompare");
}

export interface PlanBar {
  tick: number | null;
  band: { from: number; width: number } | null;
  actual: number;
}

/** Positions in percent of a scale that holds the actual and the plan's top bound with room to spare. */
export function planBar(plan: PlanValue, actual: number): PlanBar {
  const top = plan.high ?? plan.low ?? 0;
  const scale = Math.max(actual, top, 0) * 1.15 || 1;
  const at = (x: number) => Math.min(100, Math.max(0, (x / scale) * 100));
  if (!plan.range) return { tick: at(plan.low!), band: null, actual: at(actual) };
  const from = at(plan.low ?? 0);
  const to = at(plan.high ?? scale);
  return { tick: null, band: { from, width: Math.max(0.8, to - from) }, actual: at(actual) };
}

/** The percentage words of a gap, or "" without a percentage. */
export function percentWords(verdict: PlanVerdict): string {
  const n = gapPercent(verdict);
  if (n === null) return "";
  return t(verdict.state === "over" ? "planForm.percentOver" : "planForm.percentUnder", { n });
}

/** The examples line's values, by the line's kind (else the plan's); durations by default. */
export function examples(context: PlanFormContext, initialText: string): string[] {
  const kind: PlanKind | null = context.lineKind ? planOfMeasure(context.lineKind) : (parsePlan(initialText)?.kind ?? null);
  return kind === "number" ? ["50", "40..60", "..50", "40.."] : ["7:30", "7:00..8:00", "..8:00", "7:00.."];
}

/** How a fixed plan's chip would look on this line: its state, its label and the words beside it. */
export function previewOf(plan: PlanValue, context: PlanFormContext) {
  const verdict = comparePlan(plan, actualOf(plan, context)?.value ?? null);
  if (verdict.state === "quiet") return { state: verdict.state, label: formatPlanLabel(plan), words: "" };
  if (verdict.state === "on") return { state: verdict.state, label: "✓", words: t("planForm.onPlan") };
  const kind = plan.kind!;
  return {
    state: verdict.state,
    label: signedGapText(verdict.gap, kind),
    words: `${planAmountLabel(Math.abs(verdict.gap), kind)} ${verdictWords(plan, verdict)}`,
  };
}
