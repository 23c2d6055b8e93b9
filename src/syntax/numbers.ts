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

/** The minutes of a stored duration (hours × 60 + minutes), or null when it breaks the grammar. */
export function parseDuration(text: string): number | null {
  if (!DURATION_PATTERN.test(text)) return null;
  const colon = text.length - 3;
  return Number(text.slice(0, colon)) * 60 + Number(text.slice(colon + 1));
}
