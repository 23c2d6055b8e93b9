// Deadline values (the payload of "!deadline[...]"): any payload is kept as written; the four
// precisions that writers use are the only ones a feature that dates deadlines understands.
import { isCalendarDate, localMidnight } from "./dates";

export type DeadlinePrecision = "year" | "month" | "day" | "time";

export interface DeadlineValue {
  precision: DeadlinePrecision;
  year: number;
  /** 1 to 12; 1 for a year deadline. */
  month: number;
  /** 1 to 31; 1 for a year or month deadline. */
  day: number;
  /** hh:mm for a deadline with a time, else null. */
  time: string | null;
}

const forms: [RegExp, DeadlinePrecision][] = [
  [/^(\d{4})$/, "year"],
  [/^(\d{4})-(\d{2})$/, "month"],
  [/^(\d{4})-(\d{2})-(\d{2})$/, "day"],
  [/^(\d{4})-(\d{2})-(\d{2})T([0-2]\d:[0-5]\d)$/, "time"],
];

function pad(value: number, width: number): string {
  return String(value).padStart(width, "0");
}

/** The payload a writer gives a deadline: YYYY, YYYY-MM, YYYY-MM-DD or YYYY-MM-DDThh:mm. */
export function formatDeadline(value: DeadlineValue): string {
  const year = pad(value.year, 4);
  if (value.precision === "year") return year;
  const month = `${year}-${pad(value.month, 2)}`;
  if (value.precision === "month") return month;
  const day = `${month}-${pad(value.day, 2)}`;
  return value.precision === "day" ? day : `${day}T${value.time ?? "00:00"}`;
}

/** The dated form of a payload, or null for any other payload (which is still a deadline). */
export function parseDeadline(payload: string): DeadlineValue | null {
  for (const [pattern, precision] of forms) {
    const m = pattern.exec(payload);
    if (!m) continue;
    const month = m[2] === undefined ? 1 : Number(m[2]);
    const day = m[3] === undefined ? 1 : Number(m[3]);
    if (month < 1 || month > 12) return null;
    const value: DeadlineValue = { precision, year: Number(m[1]), month, day, time: m[4] ?? null };
    if ((precision === "day" || precision === "time") && !isCalendarDate(payload.slice(0, 10))) return null;
    return value;
  }
  return null;
}

/** The first moment a dated deadline could be due (1 January of a year, the 1st of a month). */
export function deadlineDue(value: DeadlineValue): Date {
  const due = localMidnight(formatDeadline({ ...value, precision: "day" })) ?? new Date(Number.NaN);
  if (value.time !== null) due.setHours(Number(value.time.slice(0, 2)), Number(value.time.slice(3, 5)));
  return due;
}
