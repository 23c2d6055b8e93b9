// Putting unplaced durations on a day's schedule: "Place all" one after another from the next
// free slot, the value the place form opens with, and reading the form's answer back.
import { daysBetween, parseWhen } from "../syntax";
import { buildWhen } from "./buildWhen";
import type { CalendarEdit, CalendarItem } from "./calendarTypes";
import { nextFreeSlot, SLOT_STEP } from "./dayPlanning";
import { windowOnItsDay } from "./gridGeometry";
import { clockMinutes } from "./lineFacts";

type PlaceEdit = Extract<CalendarEdit, { kind: "place" }>;

/** The length a placed duration gets: its minutes, at least 15. */
export function placedLength(item: Pick<CalendarItem, "minutes">): number {
  return Math.max(SLOT_STEP, item.minutes);
}

/**
 * The place edits of "Place all" on `date`: each unplaced entry in order, from the day's next
 * free slot over all entries, the next one starting where the last ended; a window that starts
 * past midnight is dated on the day it starts.
 */
export function placeAllEdits(
  all: readonly CalendarItem[],
  unplaced: readonly CalendarItem[],
  date: string,
  nowMin: number | null,
  workdayStart: number,
): { item: CalendarItem; edit: PlaceEdit }[] {
  let slot = nextFreeSlot(all, date, nowMin, workdayStart);
  return unplaced.map((item) => {
    const length = placedLength(item);
    const window = windowOnItsDay(date, slot, slot + length);
    slot += length;
    return { item, edit: { kind: "place", ...window } };
  });
}

/** The when value the place form opens with for one unplaced entry. */
export function placeFormValue(all: readonly CalendarItem[], item: CalendarItem, nowMin: number | null, workdayStart: number): string {
  const slot = nextFreeSlot(all, item.date, nowMin, workdayStart);
  const window = windowOnItsDay(item.date, slot, slot + placedLength(item));
  return buildWhen(window.date, window.startMin, window.endMin, false, false);
}

/** The place edit the form's value asks for: it needs a date and a start; an end only after the start. */
export function placeEditFromValue(value: string): PlaceEdit | null {
  const when = parseWhen(value, { trim: true });
  if (!when || when.date === null || when.time === null) return null;
  const startMin = clockMinutes(when.time);
  let endMin: number | null = null;
  if (when.endTime !== null) {
    endMin = clockMinutes(when.endTime) + (when.endDate === null ? 0 : 1440 * daysBetween(when.date, when.endDate));
    if (endMin <= startMin) endMin = null;
  }
  return { kind: "place", date: when.date, startMin, endMin };
}
