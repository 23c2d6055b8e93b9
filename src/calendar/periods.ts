// The days a scope shows around its anchor, the step of the previous and next buttons, the month
// grid's cells and the range label, with month and weekday names in the interface's locale.
import { dayText, isoWeekOf, localMidnight } from "../syntax";
import { monthGrid, type GridDay } from "../popups/monthGrid";
import { dateAfter } from "./buildWhen";
import type { CalendarScope } from "./viewState";

function midnight(date: string): Date {
  return localMidnight(date) ?? new Date(Number.NaN);
}

/** The Monday of the week that holds a date. */
export function mondayOf(date: string): string {
  return dateAfter(date, -((midnight(date).getDay() + 6) % 7));
}

/** The days a scope shows: the anchor alone, or its Monday-to-Sunday week. */
export function shownDays(scope: CalendarScope, anchor: string): string[] {
  if (scope === "day") return [anchor];
  const monday = mondayOf(anchor);
  return Array.from({ length: 7 }, (_, i) => dateAfter(monday, i));
}

/** The anchor one step back (-1) or on (+1): a day, a week, or the first of the month beside. */
export function stepAnchor(scope: CalendarScope, anchor: string, step: -1 | 1): string {
  if (scope === "day") return dateAfter(anchor, step);
  if (scope === "week") return dateAfter(anchor, 7 * step);
  const at = midnight(anchor);
  return dayText(new Date(at.getFullYear(), at.getMonth() + step, 1));
}

/** The month grid's cells: 35 when the month ends within them, else 42. */
export function monthCells(anchor: string, today: Date): GridDay[] {
  const at = midnight(anchor);
  const rows = monthGrid(at.getFullYear(), at.getMonth(), today);
  const sixth = rows[5]!;
  return (sixth.every((cell) => cell.muted) ? rows.slice(0, 5) : rows).flat();
}

/** The ISO 8601 week number of a date. */
export function weekNumber(date: string): number {
  return isoWeekOf(midnight(date)).week;
}

/**
 * The range label: Monday, 19.10.2026 for a day; October 2026 for a month; 28 September –
 * 4 October 2026 · Week 40 for a week (`weekText` gives "Week {n}").
 */
export function rangeLabel(scope: CalendarScope, anchor: string, locale: string, weekText: (n: number) => string): string {
  const at = midnight(anchor);
  if (scope === "day") {
    const weekday = at.toLocaleDateString(locale, { weekday: "long" });
    return `${weekday}, ${anchor.slice(8, 10)}.${anchor.slice(5, 7)}.${anchor.slice(0, 4)}`;
  }
  if (scope === "month") {
    return `${at.toLocaleDateString(locale, { month: "long" })} ${at.getFullYear()}`;
  }
  const monday = midnight(mondayOf(anchor));
  const sunday = midnight(dateAfter(mondayOf(anchor), 6));
  const month = (date: Date) => date.toLocaleDateString(locale, { month: "long" });
  const first = monday.getMonth() === sunday.getMonth() ? `${monday.getDate()}` : `${monday.getDate()} ${month(monday)}`;
  return `${first} \u2013 ${sunday.getDate()} ${month(sunday)} ${sunday.getFullYear()} \u00b7 ${weekText(weekNumber(dayText(monday)))}`;
}
