// When values (the payload of "!when[...]"): a day, a moment, or a time window, each with or
// without its own date; their reading, their exact written shapes and a window's length.
import { dayText, daysBetween, isCalendarDate, localMidnight, timeText } from "./dates";

export type WhenPrecision = "day" | "time" | "window";

/** One when value; a null date means the date of the enclosing day item. */
export interface WhenValue {
  precision: WhenPrecision;
  date: string | null;
  time: string | null;
  endDate: string | null;
  endTime: string | null;
  /** A window that started and is still running (no end). */
  open: boolean;
}

const D = "(\\d{4}-\\d{2}-\\d{2})";
const T = "([0-2]\\d:[0-5]\\d)";
// The eight shapes, each the whole payload.
const shapes: [RegExp, (m: RegExpExecArray) => WhenValue][] = [
  [new RegExp(`^${D}$`), (m) => when("day", m[1], null, null, null, false)],
  [new RegExp(`^${D}T${T}$`), (m) => when("time", m[1], m[2], null, null, false)],
  [new RegExp(`^${D}T${T}-${T}$`), (m) => when("window", m[1], m[2], null, m[3], false)],
  [new RegExp(`^${D}T${T}-${D}T${T}$`), (m) => when("window", m[1], m[2], m[3], m[4], false)],
  [new RegExp(`^${D}T${T}-$`), (m) => when("window", m[1], m[2], null, null, true)],
  [new RegExp(`^${T}$`), (m) => when("time", null, m[1], null, null, false)],
  [new RegExp(`^${T}-${T}$`), (m) => when("window", null, m[1], null, m[2], false)],
  [new RegExp(`^${T}-$`), (m) => when("window", null, m[1], null, null, true)],
];

function when(
  precision: WhenPrecision,
  date: string | undefined | null,
  time: string | undefined | null,
  endDate: string | undefined | null,
  endTime: string | undefined | null,
  open: boolean,
): WhenValue {
  return { precision, date: date ?? null, time: time ?? null, endDate: endDate ?? null, endTime: endTime ?? null, open };
}

/**
 * The when value of a payload, or null when it has none of the shapes or names a date that is no
 * real calendar date. The rich editor reads the payload as it stands; `trim` is for readers that
 * trim it first (the calendar).
 */
export function parseWhen(payload: string, options: { trim?: boolean } = {}): WhenValue | null {
  const text = options.trim ? payload.trim() : payload;
  for (const [pattern, build] of shapes) {
    const match = pattern.exec(text);
    if (!match) continue;
    const value = build(match);
    if (value.date !== null && !isCalendarDate(value.date)) return null;
    if (value.endDate !== null && !isCalendarDate(value.endDate)) return null;
    return value;
  }
  return null;
}

/** The payload of a when value, in exactly the shape it was read from. */
export function formatWhen(value: WhenValue): string {
  const start = value.date === null ? (value.time ?? "") : value.time === null ? value.date : `${value.date}T${value.time}`;
  if (value.precision !== "window") return start;
  if (value.open) return `${start}-`;
  const end = value.endDate === null ? (value.endTime ?? "") : `${value.endDate}T${value.endTime ?? ""}`;
  return `${start}-${end}`;
}

function minutesOf(time: string): number {
  return Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
}

/**
 * The length of a closed window in minutes: end − start, plus 1440 for each day between its two
 * dates, or plus 1440 when it has no end date and ends before it starts; never below 0. Null for
 * an open window and for a day or moment.
 */
export function windowLength(value: WhenValue): number | null {
  if (value.precision !== "window" || value.open || value.time === null || value.endTime === null) return null;
  let length = minutesOf(value.endTime) - minutesOf(value.time);
  if (value.endDate !== null) {
    length += 1440 * daysBetween(value.date ?? value.endDate, value.endDate);
  } else if (length < 0) {
    length += 1440;
  }
  return Math.max(0, length);
}

/** A day and time, as a computed window's start or end. */
export interface WhenPoint {
  date: string;
  time: string;
}

/**
 * The value a computed window is written as: without its date only when the date is the day
 * item's and the window ends that same day; a window that runs past midnight with its end date.
 */
export function computedWindow(start: WhenPoint, end: WhenPoint, dayItemDate: string | null): WhenValue {
  if (end.date !== start.date) return when("window", start.date, start.time, end.date, end.time, false);
  return when("window", start.date === dayItemDate ? null : start.date, start.time, null, end.time, false);
}

/** The moment ":now" inserts: the local date and time as YYYY-MM-DDThh:mm. */
export function momentText(date: Date): string {
  return `${dayText(date)}T${timeText(date)}`;
}

// DD.MM.YYYY, as chips show a date.
function dateLabel(date: string): string {
  return `${date.slice(8, 10)}.${date.slice(5, 7)}.${date.slice(0, 4)}`;
}

/** What a when chip shows: 20.10.2026 10:00–10:30, 10:02–11:40, 20.10.2026 09:00– for an open window. */
export function formatWhenLabel(value: WhenValue): string {
  const date = value.date === null ? null : dateLabel(value.date);
  const start = value.time === null ? (date ?? "") : date === null ? value.time : `${date} ${value.time}`;
  if (value.precision !== "window") return start;
  if (value.open) return `${start}\u2013`;
  const end = value.endDate === null ? (value.endTime ?? "") : `${dateLabel(value.endDate)} ${value.endTime ?? ""}`;
  return `${start}\u2013${end}`;
}

/**
 * Whole minutes an open window has run by `now`, from its start on its date (today without one),
 * never below 0; null for anything but an open window.
 */
export function runningMinutes(value: WhenValue, now: Date): number | null {
  if (value.precision !== "window" || !value.open || value.time === null) return null;
  const start = localMidnight(value.date ?? dayText(now));
  if (start === null) return null;
  start.setHours(Number(value.time.slice(0, 2)), Number(value.time.slice(3, 5)));
  return Math.max(0, Math.floor((now.getTime() - start.getTime()) / 60_000));
}

/** The local calendar day `days` days after a moment's, as YYYY-MM-DD. */
export function addDays(date: Date, days: number): string {
  const moved = new Date(date.getTime());
  moved.setDate(moved.getDate() + days);
  return dayText(moved);
}
