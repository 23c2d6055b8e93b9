// Plans added up from the lines beneath an item, and plans converted between numbers and
// durations along with the number and duration markers.
import { hoursToMinutes, minutesToHours, tidyNumber } from "./numbers";
import type { PlanKind, PlanValue } from "./plan";
import { formatPlan, parsePlan } from "./plan";

const nothingYet = (): PlanValue => ({ addedUp: true, kind: null, low: null, high: null, range: false });

// A sum of bounds that is none as soon as one plan lacks that bound.
function boundSum(plans: readonly PlanValue[], bound: "low" | "high"): number | null {
  let sum = 0;
  for (const plan of plans) {
    const value = plan[bound];
    if (value === null) return null;
    sum += value;
  }
  return tidyNumber(sum);
}

/** The added-up plan of some fixed plans of one kind: exact only when every one is. */
export function addUpPlans(plans: readonly PlanValue[], kind: PlanKind | null): PlanValue {
  if (kind === null || plans.length === 0) return nothingYet();
  const low = boundSum(plans, "low");
  const high = boundSum(plans, "high");
  if (low === null && high === null) return nothingYet();
  return { addedUp: true, kind, low, high, range: plans.some((plan) => plan.range) };
}

/** "time" turns numbers (hours) into durations, "number" durations into hours. */
export type NumberTarget = "time" | "number";

/**
 * The stored text of a plan converted to the target, or null when it is not of the other kind or
 * a bound is refused (a negative number of hours).
 */
export function convertPlan(payload: string, target: NumberTarget): string | null {
  const plan = parsePlan(payload);
  if (!plan || plan.kind !== (target === "time" ? "number" : "duration")) return null;
  const convert = (value: number | null): number | null | undefined => {
    if (value === null) return null;
    return target === "time" ? (hoursToMinutes(value) ?? undefined) : minutesToHours(value);
  };
  const low = convert(plan.low);
  const high = convert(plan.high);
  if (low === undefined || high === undefined) return null;
  return formatPlan({ ...plan, kind: target === "time" ? "duration" : "number", low, high });
}
