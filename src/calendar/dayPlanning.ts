// Arithmetic over a day's entries: its totals, where the next block can go, how overlapping
// blocks share a column, and whether an entry passes the tag filter.
import { daysBetween } from "../syntax";
import type { CalendarItem, TagFilter } from "./calendarTypes";

/** Where a day begins its blocks when the settings say nothing else (09:00). */
export const DEFAULT_WORKDAY_START = 540;
/** The step blocks are placed and snapped on. */
export const SLOT_STEP = 15;

/** A day's minutes, and the part of them still unplaced; a window counts on the day it starts. */
export function dayTotals(items: readonly Pick<CalendarItem, "minutes" | "kind">[]): { total: number; unplaced: number } {
  let total = 0;
  let unplaced = 0;
  for (const item of items) {
    total += item.minutes;
    if (item.kind === "unplaced") unplaced += item.minutes;
  }
  return { total, unplaced };
}

type SlotItem = Pick<CalendarItem, "date" | "startMin" | "endMin" | "allDay" | "kind">;

/**
 * Minutes after midnight of `date` (possibly past 1440) where the next block fits: after the
 * latest end of the day's timed entries (a running one ends at `nowMin`), including entries of
 * earlier days that run into it, rounded up to 15 minutes; `workdayStart` on an empty day.
 */
export function nextFreeSlot(items: readonly SlotItem[], date: string, nowMin: number | null, workdayStart = DEFAULT_WORKDAY_START): number {
  let latest: number | null = null;
  for (const item of items) {
    if (item.startMin === null || item.allDay || item.kind === "unplaced") continue;
    const offset = daysBetween(item.date, date);
    if (offset < 0) continue;
    let end: number;
    if (item.kind === "running") end = nowMin !== null ? Math.max(nowMin, item.startMin) : 1440;
    else end = item.endMin ?? item.startMin;
    const relative = end - offset * 1440;
    if (offset > 0 && relative <= 0) continue;
    latest = latest === null ? relative : Math.max(latest, relative);
  }
  return latest === null ? workdayStart : Math.ceil(latest / SLOT_STEP) * SLOT_STEP;
}

export interface Placement {
  column: number;
  columns: number;
}

/**
 * The column of each timed block and the number of columns of its cluster of overlaps: every
 * block counts as at least `minSpan` minutes; a block takes the lowest column free at its start.
 */
export function layoutOverlaps<T extends { startMin: number | null; endMin: number | null }>(items: readonly T[], minSpan = 30): Map<T, Placement> {
  const timed = items.filter((item) => item.startMin !== null).sort((a, b) => a.startMin! - b.startMin!);
  const placed = new Map<T, Placement>();
  let cluster: { item: T; column: number; end: number }[] = [];
  let clusterEnd = Number.NEGATIVE_INFINITY;
  const finish = () => {
    const columns = Math.max(...cluster.map((entry) => entry.column)) + 1;
    for (const entry of cluster) placed.set(entry.item, { column: entry.column, columns });
    cluster = [];
  };
  for (const item of timed) {
    const start = item.startMin!;
    const end = Math.max(item.endMin ?? start, start + minSpan);
    if (cluster.length > 0 && start >= clusterEnd) finish();
    const taken = new Set(cluster.filter((entry) => entry.end > start).map((entry) => entry.column));
    let column = 0;
    while (taken.has(column)) column += 1;
    cluster.push({ item, column, end });
    clusterEnd = cluster.length === 1 ? end : Math.max(clusterEnd, end);
  }
  if (cluster.length > 0) finish();
  return placed;
}

/** Whether an entry's tags pass the filter (names compared without case). */
export function tagFilterMatches(tags: readonly string[], filter: TagFilter): boolean {
  const own = new Set(tags.map((tag) => tag.toLowerCase()));
  if (filter.exclude.some((name) => own.has(name.toLowerCase()))) return false;
  if (filter.include.length === 0) return true;
  const present = (name: string) => own.has(name.toLowerCase());
  return filter.mode === "all" ? filter.include.every(present) : filter.include.some(present);
}
