// How a line is doing against its plan: quiet while nothing is logged, on plan within the bounds
// (inclusive), or under or over by a signed gap from the bound it crossed.
import { planAmountLabel, type PlanKind, type PlanValue } from "./plan";

export type PlanState = "quiet" | "under" | "over" | "on";

export interface PlanVerdict {
  state: PlanState;
  /** Actual minus the crossed bound: negative under, positive over, 0 otherwise. */
  gap: number;
  /** The crossed bound; an exact plan's value when on plan; else null. */
  reference: number | null;
}

/** The verdict of a plan over the line's actual; an actual of exactly 0 counts as nothing logged. */
export function comparePlan(plan: PlanValue, actual: number | null): PlanVerdict {
  if (plan.kind === null || actual === null || actual === 0) return { state: "quiet", gap: 0, reference: null };
  if (plan.low !== null && actual < plan.low) return { state: "under", gap: actual - plan.low, reference: plan.low };
  if (plan.high !== null && actual > plan.high) return { state: "over", gap: actual - plan.high, reference: plan.high };
  return { state: "on", gap: 0, reference: plan.range ? null : plan.low };
}

/** The gap with its sign, the minus being U+2212: "+1:30", "−2". */
export function signedGapText(gap: number, kind: PlanKind): string {
  return `${gap < 0 ? "\u2212" : "+"}${planAmountLabel(Math.abs(gap), kind)}`;
}

/** The gap as a whole percentage of its reference (halves up); null without one or at a gap of 0. */
export function gapPercent(verdict: PlanVerdict): number | null {
  if (verdict.reference === null || verdict.reference === 0 || verdict.gap === 0) return null;
  return Math.round((Math.abs(verdict.gap) / Math.abs(verdict.reference)) * 100);
}
