// A when value written from the calendar's minutes: times as hh:mm, an end past midnight with
// the date it falls on, and the time-only form a log entry keeps within its day.
import { addDays, localMidnight } from "../syntax";

function clock(minutes: number): string {
  const hours = Math.floor(minutes / 60);
  return `${String(hours).padStart(2, "0")}:${String(minutes - hours * 60).padStart(2, "0")}`;
}

/** The date `days` days after a YYYY-MM-DD date. */
export function dateAfter(date: string, days: number): string {
  const midnight = localMidnight(date);
  return midnight === null ? date : addDays(midnight, days);
}

/** A when value: 2026-10-19T22:00-2026-10-20T02:00 for 22:00 to 26:00; 10:30-12:08 when time-only. */
export function buildWhen(date: string, startMin: number, endMin: number | null, open: boolean, timeOnly: boolean): string {
  const start = clock(startMin);
  const spill = endMin === null ? 0 : Math.floor(endMin / 1440);
  if (timeOnly && spill === 0) {
    if (open) return `${start}-`;
    return endMin === null ? start : `${start}-${clock(endMin)}`;
  }
  if (open) return `${date}T${start}-`;
  if (endMin === null) return `${date}T${start}`;
  const endDate = spill > 0 ? `${dateAfter(date, spill)}T` : "";
  return `${date}T${start}-${endDate}${clock(endMin - spill * 1440)}`;
}
