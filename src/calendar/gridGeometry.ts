// Where timed entries stand on the day columns of the time grid: 48 px an hour, a window past
// midnight cut into a head on its day and tails on the days it reaches, each part's box, the
// time text it shows and the minute a pointer points at, snapped to 15 minutes.
import { daysBetween, formatDuration } from "../syntax";
import { dateAfter } from "./buildWhen";
import type { CalendarItem } from "./calendarTypes";
import { layoutOverlaps, SLOT_STEP } from "./dayPlanning";

export const HOUR_PX = 48;
/** The least height of a drawn block. */
export const BLOCK_MIN_PX = 22;
const DAY = 1440;

/** A block's end on the grid: a running one runs to now (at least 15 minutes) today, else to midnight. */
export function effectiveEnd(item: Pick<CalendarItem, "kind" | "startMin" | "endMin" | "date">, today: string, nowMin: number): number {
  const start = item.startMin ?? 0;
  if (item.kind === "running") return item.date === today ? Math.max(nowMin, start + SLOT_STEP) : DAY;
  return item.endMin ?? start;
}

/** One drawn part of a timed entry on one day. */
export interface GridPart {
  id: string;
  item: CalendarItem;
  date: string;
  startMin: number;
  /** The part's end on its day, or null for a moment. */
  endMin: number | null;
  /** A window that crosses midnight: which part this is. */
  segment: "head" | "tail" | null;
}

/** Whether an entry is drawn on the time grid. */
export function isTimed(item: CalendarItem): boolean {
  return item.startMin !== null && !item.allDay && item.kind !== "unplaced";
}

/**
 * The parts of each shown day: every timed entry on its day, and for a window that runs past
 * midnight (not a running one) a tail on each later shown day it reaches.
 */
export function dayParts(items: readonly CalendarItem[], days: readonly string[], today: string, nowMin: number): Map<string, GridPart[]> {
  const parts = new Map<string, GridPart[]>(days.map((day) => [day, []]));
  for (const item of items) {
    if (!isTimed(item)) continue;
    const start = item.startMin!;
    const crosses = item.kind !== "running" && item.endMin !== null && item.endMin > DAY;
    const end = item.kind === "running" ? effectiveEnd(item, today, nowMin) : item.endMin;
    parts.get(item.date)?.push({ id: item.id, item, date: item.date, startMin: start, endMin: end === null ? null : Math.min(DAY, end), segment: crosses ? "head" : null });
    if (!crosses) continue;
    for (const day of days) {
      const offset = daysBetween(item.date, day);
      const left = item.endMin! - offset * DAY;
      if (offset <= 0 || left <= 0) continue;
      parts.get(day)!.push({ id: `${item.id}@${day}`, item, date: day, startMin: 0, endMin: Math.min(DAY, left), segment: "tail" });
    }
  }
  return parts;
}

export interface BlockBox {
  top: number;
  height: number;
  /** CSS lengths: left and width within the day column. */
  left: string;
  width: string;
  moment: boolean;
}

/** The boxes of one day's parts, overlapping parts side by side. */
export function blockBoxes(parts: readonly GridPart[]): Map<GridPart, BlockBox> {
  const placed = layoutOverlaps(parts);
  const boxes = new Map<GridPart, BlockBox>();
  for (const part of parts) {
    const { column, columns } = placed.get(part) ?? { column: 0, columns: 1 };
    const share = 100 / columns;
    const moment = part.endMin === null;
    const length = moment ? 0 : Math.min(DAY, part.endMin!) - part.startMin;
    boxes.set(part, {
      top: (part.startMin / 60) * HOUR_PX,
      height: moment ? BLOCK_MIN_PX : Math.max(BLOCK_MIN_PX, (length / 60) * HOUR_PX),
      left: `calc(${column * share}% + 2px)`,
      width: `calc(${share}% - 4px)`,
      moment,
    });
  }
  return boxes;
}

/** hh:mm of minutes within a day. */
export function clockText(minutes: number): string {
  const hours = Math.floor(minutes / 60);
  return `${String(hours).padStart(2, "0")}:${String(minutes - hours * 60).padStart(2, "0")}`;
}

// An end as the time of day, with "(+d)" when it falls d days after the entry's date; an end at
// a midnight is 24:00 of the day before.
function endText(end: number): string {
  let days = Math.floor(end / DAY);
  let rest = end - days * DAY;
  if (rest === 0 && days > 0) {
    days -= 1;
    rest = DAY;
  }
  return days > 0 ? `${clockText(rest)} (+${days})` : clockText(rest);
}

/** The time text of a timed entry: 22:00–02:00 (+1) · 04:00; a running one 09:00– · 01:30. */
export function blockTimeText(item: Pick<CalendarItem, "kind" | "startMin" | "endMin" | "minutes">, effective: number): string {
  const start = clockText(item.startMin ?? 0);
  if (item.kind === "running") return `${start}\u2013 \u00b7 ${formatDuration(effective - (item.startMin ?? 0))}`;
  if (item.endMin === null) return start;
  return `${start}\u2013${endText(item.endMin)} \u00b7 ${formatDuration(item.minutes)}`;
}

/** The minute a height in the grid points at, snapped to 15 minutes. */
export function snappedMinute(offsetPx: number): number {
  return Math.round(((offsetPx / HOUR_PX) * 60) / SLOT_STEP) * SLOT_STEP;
}

/** How far a grid is scrolled when it opens: two hours before the working day, never above 0. */
export function openingScroll(workdayStart: number): number {
  return Math.max(0, ((workdayStart - 120) / 60) * HOUR_PX);
}

/** A window from `startMin` on `date` that may start past midnight, dated on the day it starts. */
export function windowOnItsDay(date: string, startMin: number, endMin: number): { date: string; startMin: number; endMin: number } {
  const days = Math.floor(startMin / DAY);
  return { date: days > 0 ? dateAfter(date, days) : date, startMin: startMin - days * DAY, endMin: endMin - days * DAY };
}
