// Where a drag on the time grid puts an entry: moving keeps its length, resizing moves its end,
// placing gives an unplaced duration a window; every minute is snapped to 15.
import type { CalendarItem } from "./calendarTypes";
import { SLOT_STEP } from "./dayPlanning";
import { HOUR_PX, snappedMinute } from "./gridGeometry";
import { placedLength } from "./placing";

export type DragMode = "move" | "resize" | "place";
/** Pointer travel below which a press stays a click. */
export const DRAG_THRESHOLD_PX = 4;
const LAST_START = 1440 - SLOT_STEP;

export interface DragPlace {
  date: string;
  startMin: number;
  endMin: number | null;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/**
 * The place a drag gives the entry with the pointer at `pointerPx` in `day`'s column; in move mode
 * `offsetMin` is how far below the entry's start the pointer was pressed.
 */
export function dragPlace(mode: DragMode, item: CalendarItem, pointerPx: number, day: string, offsetMin: number): DragPlace {
  const start = item.startMin ?? 0;
  if (mode === "resize") {
    return { date: item.date, startMin: start, endMin: clamp(snappedMinute(pointerPx), start + SLOT_STEP, 1440) };
  }
  if (mode === "place") {
    const startMin = clamp(snappedMinute(pointerPx), 0, LAST_START);
    return { date: day, startMin, endMin: startMin + placedLength(item) };
  }
  // The start itself lands on the 15-minute steps, wherever on the block it was taken.
  const startMin = clamp(snappedMinute(pointerPx - (offsetMin / 60) * HOUR_PX), 0, LAST_START);
  const keepsEnd = item.kind !== "running" && item.endMin !== null;
  return { date: day, startMin, endMin: keepsEnd ? startMin + (item.endMin! - start) : null };
}

/** Whether a drag's place differs from where the entry is. */
export function dragMoved(item: CalendarItem, place: DragPlace): boolean {
  return place.date !== item.date || place.startMin !== item.startMin || place.endMin !== (item.kind === "running" ? null : item.endMin);
}
