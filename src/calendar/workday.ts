// The working day from the settings' texts: where placing starts, where the grid opens and which
// hours are shaded. An unreadable text gives the whole default day.
import { DEFAULT_WORKDAY_START } from "./dayPlanning";
import { clockMinutes } from "./lineFacts";

const DEFAULT_WORKDAY_END = 1080;
const CLOCK = /^([01]\d|2[0-3]):[0-5]\d$/;

export interface Workday {
  start: number;
  end: number;
  /** The shaded spans of a day column, in minutes; none when the end is not after the start. */
  offHours: [number, number][];
}

export function readWorkday(startText: string, endText: string): Workday {
  const readable = CLOCK.test(startText) && CLOCK.test(endText);
  const start = readable ? clockMinutes(startText) : DEFAULT_WORKDAY_START;
  const end = readable ? clockMinutes(endText) : DEFAULT_WORKDAY_END;
  const offHours: [number, number][] = end > start ? [[0, start], [end, 1440]] : [];
  return { start, end, offHours };
}
