// Numbers and durations as the number, sum and plan markers store them: plain decimal digits
// with no exponent, and hours:minutes with at least two digits of hours that never roll over.

/** The stored form of a number: an optional "-", digits, optionally "." and digits. */
export const NUMBER_PATTERN = /^-?\d+(?:\.\d+)?$/;
/** The stored form of a duration: two or more digits of hours, ":", minutes 00 to 59. */
export const DURATION_PATTERN = /^\d{2,}:[0-5]\d$/;

/**
 * The shortest decimal text that reads back to the same double, never in exponent form: the
 * digits JavaScript chooses, with the exponent spelt out as zeros ("1e21" is written
 * "1000000000000000000000", "1e-7" "0.0000001"), since the grammar has no exponent. A value
 * that is not finite is "0".
 */
export function formatNumber(value: number): string {
  if (!Number.isFinite(value)) return "0";
  const shortest = String(value);
  const e = shortest.indexOf("e");
  if (e < 0) return shortest;
  const negative = shortest.startsWith("-");
  const mantissa = shortest.slice(negative ? 1 : 0, e);
  const point = mantissa.indexOf(".");
  const digits = mantissa.replace(".", "");
  // Where the decimal point falls within `digits` once the exponent is applied.
  const whole = (point < 0 ? mantissa.length : point) + Number(shortest.slice(e + 1));
  let expanded: string;
  if (whole <= 0) expanded = `0.${"0".repeat(-whole)}${digits}`;
  else if (whole >= digits.length) expanded = digits + "0".repeat(whole - digits.length);
  else expanded = `${digits.slice(0, whole)}.${digits.slice(whole)}`;
  return negative ? `-${expanded}` : expanded;
}

/** A number rounded to 10 decimals, as plans are shown and stored (never stored totals). */
export function tidyNumber(value: number): number {
  // toFixed rounds the exact binary value; reading it back drops the trailing zeros.
  return Number(value.toFixed(10));
}

/** The number a stored number text holds, or null when the text breaks the grammar. */
export function parseNumber(text: string): number | null {
  return NUMBER_PATTERN.test(text) ? Number(text) : null;
}

/**
 * A duration in minutes as stored: rounded to the whole minute, hours padded to two digits; a
 * value that is not finite or not above 0 is "00:00".
 */
export function formatDuration(minutes: number): string {
  if (!Number.isFinite(minutes) || !(minutes > 0)) return "00:00";
  const total = Math.round(minutes);
  const hours = Math.floor(total / 60);
  const rest = total - hours * 60;
  return `${formatNumber(hours).padStart(2, "0")}:${String(rest).padStart(2, "0")}`;
}

/** A duration as chips and forms show it: the absolute value, hours unpadded ("1:30", "0:00"). */
export function formatDurationLabel(minutes: number): string {
  const total = Number.isFinite(minutes) ? Math.round(Math.abs(minutes)) : 0;
  const hours = Math.floor(total / 60);
  return `${formatNumber(hours)}:${String(total - hours * 60).padStart(2, "0")}`;
}

/** The minutes of a stored duration (hours × 60 + minutes), or null when it breaks the grammar. */
export function parseDuration(text: string): number | null {
  if (!DURATION_PATTERN.test(text)) return null;
  const colon = text.length - 3;
  return Number(text.slice(0, colon)) * 60 + Number(text.slice(colon + 1));
}

/** A duration as typed into a chip: one or more digits of hours, ":", minutes 00 to 59; trimmed. */
export function parseTypedDuration(text: string): number | null {
  const match = /^(\d+):([0-5]\d)$/.exec(text.trim());
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

// What a user may type as a length, in the order the rules are tried (after trimming,
// lower-casing and turning the first comma into a decimal point).
const entryRules: [RegExp, (m: RegExpExecArray) => number][] = [
  [/^(\d+):([0-5]\d)$/, (m) => Number(m[1]) * 60 + Number(m[2])],
  [/^(\d+(?:\.\d+)?)\s*h?$/, (m) => Math.round(Number(m[1]) * 60)],
  [/^(\d+)\s*h\s*(\d+)\s*m?$/, (m) => Number(m[1]) * 60 + Number(m[2])],
  [/^(\d+)\s*(?:m|min)$/, (m) => Number(m[1])],
];

/**
 * The minutes of a length as typed: 4:30, 4.5, 4,5h, 4h30, 4h 30m, 90m or 90 min; null when no
 * rule reads the whole text or it comes to 0 minutes.
 */
export function parseDurationEntry(text: string): number | null {
  const entry = text.trim().toLowerCase().replace(",", ".");
  for (const [pattern, minutes] of entryRules) {
    const match = pattern.exec(entry);
    if (!match) continue;
    const value = minutes(match);
    return value > 0 ? value : null;
  }
  return null;
}

/** Hours as whole minutes; null for a value that is not finite or is negative. */
export function hoursToMinutes(hours: number): number | null {
  if (!Number.isFinite(hours) || hours < 0) return null;
  return Math.round(hours * 60);
}

/** Minutes as hours rounded to two decimals. */
export function minutesToHours(minutes: number): number {
  return Math.round((minutes / 60) * 100) / 100;
}
