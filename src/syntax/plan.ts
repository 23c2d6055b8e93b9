// Plan values (the payload of "=plan[...]"): an exact amount, a range, an upper or a lower
// bound, of numbers or of durations, optionally added up from the lines beneath.
import { DURATION_PATTERN, NUMBER_PATTERN, formatDuration, formatDurationLabel, formatNumber, tidyNumber } from "./numbers";

export type PlanKind = "number" | "duration";

export interface PlanValue {
  /** A leading "=": the rich editor keeps it equal to the sum of the plans beneath. */
  addedUp: boolean;
  /** Null only for an added-up plan with nothing to add yet ("=plan[=]"). */
  kind: PlanKind | null;
  /** Numbers as they are, durations in minutes; both equal for an exact plan. */
  low: number | null;
  high: number | null;
  /** Written with ".." (a range, at most or at least) rather than as one value. */
  range: boolean;
}

/** The stored reading of the rich editor: the payload of every "=plan[...]". */
export const PLAN_MARKER_PATTERN = /=plan\[([^\]\n]*)\]/g;

// The stored duration form, and the one-digit hours that the form accepts while typing.
const lenientDuration = /^\d+:[0-5]\d$/;

interface Bound {
  kind: PlanKind;
  value: number;
}

function readBound(text: string, lenient: boolean): Bound | null {
  if (NUMBER_PATTERN.test(text)) return { kind: "number", value: Number(text) };
  if (DURATION_PATTERN.test(text) || (lenient && lenientDuration.test(text))) {
    const colon = text.length - 3;
    return { kind: "duration", value: Number(text.slice(0, colon)) * 60 + Number(text.slice(colon + 1)) };
  }
  return null;
}

/** Why a payload is no plan: its shape, or a range whose first value is the bigger one. */
export type PlanError = "format" | "order";

/**
 * The plan a payload holds, or why it holds none (empty, blanks inside, a one-digit hour, mixed
 * kinds, more than one ".." are `format`; a reversed range is `order`). "lenient" is the plan
 * form's reading while typing: blanks are removed and one-digit hours pass; it is never what is
 * stored.
 */
export function readPlan(payload: string, mode: "strict" | "lenient" = "strict"): { plan: PlanValue } | { error: PlanError } {
  const lenient = mode === "lenient";
  let text = lenient ? payload.replace(/\s+/g, "") : payload;
  const addedUp = text.startsWith("=");
  if (addedUp) text = text.slice(1);
  const format = { error: "format" } as const;
  if (text === "") return addedUp ? { plan: { addedUp, kind: null, low: null, high: null, range: false } } : format;
  const parts = text.split("..");
  if (parts.length > 2) return format;
  if (parts.length === 1) {
    const only = readBound(text, lenient);
    return only ? { plan: { addedUp, kind: only.kind, low: only.value, high: only.value, range: false } } : format;
  }
  const [lowText, highText] = parts as [string, string];
  if (lowText === "" && highText === "") return format;
  const low = lowText === "" ? null : readBound(lowText, lenient);
  const high = highText === "" ? null : readBound(highText, lenient);
  if ((lowText !== "" && low === null) || (highText !== "" && high === null)) return format;
  if (low && high && low.kind !== high.kind) return format;
  if (low && high && low.value > high.value) return { error: "order" };
  const kind = (low ?? high)!.kind;
  return { plan: { addedUp, kind, low: low?.value ?? null, high: high?.value ?? null, range: true } };
}

/** The plan a payload holds, or null when it breaks the rules (see `readPlan`). */
export function parsePlan(payload: string, mode: "strict" | "lenient" = "strict"): PlanValue | null {
  const read = readPlan(payload, mode);
  return "plan" in read ? read.plan : null;
}

function writeBound(value: number, kind: PlanKind): string {
  return kind === "duration" ? formatDuration(value) : formatNumber(tidyNumber(value));
}

/** A bound or an actual as chips and forms show it: 7:30 unpadded, numbers to 10 decimals. */
export function planAmountLabel(value: number, kind: PlanKind): string {
  return kind === "duration" ? formatDurationLabel(value) : formatNumber(tidyNumber(value));
}

/** The payload of a plan: "=", then the exact value, or the lower bound, "..", the upper bound. */
export function formatPlan(plan: PlanValue): string {
  const prefix = plan.addedUp ? "=" : "";
  if (plan.kind === null) return prefix;
  const low = plan.low === null ? "" : writeBound(plan.low, plan.kind);
  if (!plan.range) return prefix + low;
  const high = plan.high === null ? "" : writeBound(plan.high, plan.kind);
  return `${prefix}${low}..${high}`;
}

/** What a plan chip shows: "=" in front when added up; 7:30, "≤ 50", "≥ 40", "40–60"; "=" with no kind. */
export function formatPlanLabel(plan: PlanValue): string {
  const prefix = plan.addedUp ? "=" : "";
  if (plan.kind === null) return "=";
  const bound = (value: number | null) => (value === null ? "" : planAmountLabel(value, plan.kind!));
  if (!plan.range) return prefix + bound(plan.low);
  if (plan.low === null) return `${prefix}\u2264 ${bound(plan.high)}`;
  if (plan.high === null) return `${prefix}\u2265 ${bound(plan.low)}`;
  return `${prefix}${bound(plan.low)}\u2013${bound(plan.high)}`;
}
