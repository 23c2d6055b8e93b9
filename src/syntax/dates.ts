// Local calendar dates and times as markers write them (YYYY-MM-DD, hh:mm), differences in whole
// days taken between midnights in UTC, and the ISO week of a day.

/** A date as markers write it: four digits of year, two of month, two of day. */
export const DATE_PATTERN = /^\d{4}-\d{2}-\d{2}$/;
/** A time as markers write it: hours whose first digit is 0, 1 or 2, and minutes 00 to 59. */
export const TIME_PATTERN = /^[0-2]\d:[0-5]\d$/;

const dayMs = 86_400_000;

function pad(value: number, width: number): string {
  return String(value).padStart(width, "0");
}

/** The local calendar day of a moment as YYYY-MM-DD. */
export function dayText(date: Date): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/** The local time of a moment as hh:mm. */
export function timeText(date: Date): string {
  return `${pad(date.getHours(), 2)}:${pad(date.getMinutes(), 2)}`;
}

/** The local midnight of a YYYY-MM-DD text, or null when it is no real calendar date. */
export function localMidnight(text: string): Date | null {
  if (!DATE_PATTERN.test(text)) return null;
  const date = new Date(2000, 0, 1);
  // setFullYear, not the constructor, which would move years 0 to 99 into the 1900s.
  date.setFullYear(Number(text.slice(0, 4)), Number(text.slice(5, 7)) - 1, Number(text.slice(8, 10)));
  date.setHours(0, 0, 0, 0);
  return dayText(date) === text ? date : null;
}

/** Whether a YYYY-MM-DD text names a real calendar date (it writes back to the same text). */
export function isCalendarDate(text: string): boolean {
  return localMidnight(text) !== null;
}

// The day number (days since 1970-01-01) of a YYYY-MM-DD text, by its digits alone.
function dayNumber(text: string): number {
  const utc = new Date(0);
  utc.setUTCFullYear(Number(text.slice(0, 4)), Number(text.slice(5, 7)) - 1, Number(text.slice(8, 10)));
  return Math.round(utc.getTime() / dayMs);
}

/** Whole days from one YYYY-MM-DD date to another, counted between midnights in UTC. */
export function daysBetween(from: string, to: string): number {
  return dayNumber(to) - dayNumber(from);
}

export interface IsoWeek {
  isoYear: number;
  week: number;
}

// The Thursday of the Monday-to-Sunday week that holds a UTC day (a Date at UTC midnight).
function thursdayOf(utcDay: Date): Date {
  const mondayBased = (utcDay.getUTCDay() + 6) % 7;
  return new Date(utcDay.getTime() + (3 - mondayBased) * dayMs);
}

function utcDay(year: number, monthIndex: number, day: number): Date {
  const date = new Date(0);
  date.setUTCFullYear(year, monthIndex, day);
  return date;
}

/**
 * The ISO week of a moment's local calendar day: the year of its week's Thursday, and 1 + the
 * whole weeks from the Thursday of the week that holds 4 January of that year.
 */
export function isoWeekOf(date: Date): IsoWeek {
  const thursday = thursdayOf(utcDay(date.getFullYear(), date.getMonth(), date.getDate()));
  const isoYear = thursday.getUTCFullYear();
  const first = thursdayOf(utcDay(isoYear, 0, 4));
  return { isoYear, week: 1 + Math.round((thursday.getTime() - first.getTime()) / (7 * dayMs)) };
}

/** The local midnight of the Monday of an ISO week. */
export function isoWeekMonday(isoYear: number, week: number): Date {
  const jan4 = utcDay(isoYear, 0, 4);
  const monday = new Date(jan4.getTime() - ((jan4.getUTCDay() + 6) % 7) * dayMs + (week - 1) * 7 * dayMs);
  const local = new Date(2000, 0, 1);
  local.setFullYear(monday.getUTCFullYear(), monday.getUTCMonth(), monday.getUTCDate());
  local.setHours(0, 0, 0, 0);
  return local;
}
