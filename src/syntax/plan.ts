// Plan values (the payload of "=plan[...]"): an exact amount, a range, an upper or a lower
// bound, of numbers or of durations, optionally added up from the lines beneath.
import { DURATION_PATTERN, NUMBER_PATTERN, formatDuration, formatNumber } from "./numbers";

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

/**
 * The plan a payload holds, or null when it breaks the rules (empty, blanks inside, a one-digit
 * hour, mixed kinds, a reversed range, more than one ".."). "lenient" is the plan form's reading
 * while typing: blanks are removed and one-digit hours pass; it is never what is stored.
 */
export function parsePlan(payload: string, mode: "strict" | "lenient" = "strict"): PlanValue | null {
  const lenient = mode === "lenient";
  let text = lenient ? payload.replace(/\s+/g, "") : payload;
  const addedUp = text.startsWith("=");
  if (addedUp) text = text.slice(1);
  if (text === "") return addedUp ? { addedUp, kind: null, low: null, high: null, range: false } : null;
  const parts = text.split("..");
  if (parts.length > 2) return null;
  if (parts.length === 1) {
    const only = readBound(text, lenient);
    return only && { addedUp, kind: only.kind, low: only.value, high: only.value, range: false };
  }
  const [lowText, highText] = parts as [string, string];
  if (lowText === "" && highText === "") return null;
  const low = lowText === "" ? null : readBound(lowText, lenient);
  const high = highText === "" ? null : readBound(highText, lenient);
  if ((lowText !== "" && low === null) || (highText !== "" && high === null)) return null;
  if (low && high && (low.kind !== high.kind || low.value > high.value)) return null;
  const kind = (low ?? high)!.kind;
  return { addedUp, kind, low: low?.value ?? null, high: high?.value ?? null, range: true };
}

function writeBound(value: number, kind: PlanKind): string {
  // toFixed rounds the exact binary value to 10 decimals; Number drops its trailing zeros.
  return kind === "duration" ? formatDuration(value) : formatNumber(Number(value.toFixed(10)));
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
