// The when form's state and its rules: the fields read from a stored value (or started at now),
// the current length of a window, the end that follows a moved start while a length is
// remembered, the quick picks, and the value the fields give.
import { addDays, formatWhen, localMidnight, parseDurationEntry, parseWhen, timeText, type WhenPrecision } from "../../../syntax";

export interface WhenFields {
  precision: WhenPrecision;
  /** YYYY-MM-DD or "". */
  date: string;
  /** The moment, or the window's start: HH:MM or "". */
  time: string;
  endDate: string;
  endTime: string;
  /** The window length the end keeps when the start or the date moves. */
  remembered: number | null;
}

const minutesOf = (time: string) => Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
const pad = (value: number) => String(value).padStart(2, "0");

/** A window's length from its fields: an end at or before the start is the next day's, unless an end date says otherwise. */
export function currentLength(fields: WhenFields): number | null {
  if (fields.precision !== "window" || !fields.date || !fields.time || !fields.endTime) return null;
  const start = minutesOf(fields.time);
  let end = minutesOf(fields.endTime);
  if (fields.endDate) {
    const from = localMidnight(fields.date);
    const to = localMidnight(fields.endDate);
    if (!from || !to) return null;
    end += Math.round((to.getTime() - from.getTime()) / 86_400_000) * 1440;
  } else if (end <= start) {
    end += 1440;
  }
  return end > start ? end - start : null;
}

const remember = (fields: WhenFields): WhenFields => ({ ...fields, remembered: currentLength(fields) });

// The end at start + minutes; its date kept only when it is another day than the start's.
function endAfter(fields: WhenFields, minutes: number): WhenFields {
  const end = minutesOf(fields.time) + minutes;
  const endTime = `${pad(Math.floor(end / 60) % 24)}:${pad(end % 60)}`;
  const start = fields.date ? localMidnight(fields.date) : null;
  const endDate = start ? addDays(start, Math.floor(end / 1440)) : "";
  return { ...fields, endTime, endDate: endDate === fields.date ? "" : endDate };
}

// A moved date or start in Window: the end follows while a length is remembered.
function follow(fields: WhenFields): WhenFields {
  if (fields.precision !== "window" || fields.remembered === null || !fields.time) return fields;
  return endAfter(fields, fields.remembered);
}

export type QuickPick = "today" | "yesterday" | "tomorrow" | "now";

/** A quick pick: a day relative to today, or now (Day becomes Time, the end is cleared). */
export function pick(fields: WhenFields, which: QuickPick, now: Date): WhenFields {
  if (which === "now") {
    const precision = fields.precision === "day" ? "time" : fields.precision;
    return follow({ ...fields, precision, date: addDays(now, 0), time: timeText(now), endDate: "", endTime: "" });
  }
  const offset = { today: 0, yesterday: -1, tomorrow: 1 }[which];
  const moved = { ...fields, date: addDays(now, offset), endDate: fields.precision === "window" ? "" : fields.endDate };
  return follow(moved);
}

/** The fields a stored value opens the form with; else now, in the precision last left (Day as Time). */
export function openFields(value: string, now: Date, lastPrecision: WhenPrecision): WhenFields {
  const when = parseWhen(value);
  if (when) {
    return remember({
      precision: when.precision,
      date: when.date ?? "",
      time: when.time ?? "",
      endDate: when.endDate ?? "",
      endTime: when.endTime ?? "",
      remembered: null,
    });
  }
  const start: WhenFields = { precision: lastPrecision === "day" ? "time" : lastPrecision, date: "", time: "", endDate: "", endTime: "", remembered: null };
  return remember(pick(start, "now", now));
}

/** One field edited by the user, with the rules it sets off. */
export function edit(fields: WhenFields, field: "precision" | "date" | "time" | "endDate" | "endTime", value: string): WhenFields {
  const next = { ...fields, [field]: value };
  if (field === "date" || field === "time") return follow(next);
  return remember(next);
}

/** "Add end": a window with no end yet. */
export function addEnd(fields: WhenFields): WhenFields {
  return remember({ ...fields, precision: "window", endDate: "", endTime: "" });
}

/** A length typed in its field: the end becomes start + length, which is then remembered. */
export function typeLength(fields: WhenFields, text: string): WhenFields {
  const minutes = parseDurationEntry(text);
  if (minutes === null || !fields.date || !fields.time) return fields;
  return { ...endAfter(fields, minutes), remembered: minutes };
}

/** The stored text the fields give, or null while they give none. */
export function whenValue(fields: WhenFields): string | null {
  if (fields.precision === "day") return fields.date || null;
  if (!fields.time) return null;
  const date = fields.date || null;
  const value =
    fields.precision === "time"
      ? formatWhen({ precision: "time", date, time: fields.time, endDate: null, endTime: null, open: false })
      : formatWhen({
          precision: "window",
          date,
          time: fields.time,
          endTime: fields.endTime || null,
          endDate: fields.endTime && fields.endDate && fields.endDate !== fields.date ? fields.endDate : null,
          open: !fields.endTime,
        });
  return parseWhen(value) ? value : null;
}
