// An action on the calendar written back into the note as an edit of its one line, followed by
// every "=tsum" of the note recomputed. A line that no longer fits the action gives null, so
// nothing is written over a note that changed since the calendar read it.
import { dayText, daysBetween, formatDuration, formatWhen, parseWhen } from "../syntax";
import { buildWhen } from "./buildWhen";
import type { CalendarEdit, CalendarItem } from "./calendarTypes";
import { clockMinutes, DONE_STATUS, lineFacts, readList, STATUS_MARKER, TNUM_MARKER } from "./lineFacts";
import { recomputeTextTotals } from "./textTotals";

type EditedItem = Pick<CalendarItem, "line" | "date" | "whenRaw" | "dayAbove" | "minutes">;

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// The item's when marker on the line: the first "!when[" whenRaw "]", "\[" allowed.
function findWhen(line: string, raw: string | null): { from: number; to: number } | null {
  if (raw === null) return null;
  const m = new RegExp(`!when\\\\?\\[${escapeRegExp(raw)}\\]`).exec(line);
  return m ? { from: m.index, to: m.index + m[0].length } : null;
}

// Extra blanks right after a list line's bullet, and after its checkbox, become one.
function tidyBullet(line: string): string {
  return line.replace(/^([ \t]*(?:[-*+]|\d+\.))[ \t]{2,}/, "$1 ").replace(/^([ \t]*(?:[-*+]|\d+\.) \\?\[[ xX]\])[ \t]{2,}/, "$1 ");
}

function withoutWhen(line: string, at: { from: number; to: number }): string {
  const from = at.from > 0 && /[ \t]/.test(line[at.from - 1]!) ? at.from - 1 : at.from;
  return tidyBullet(line.slice(0, from) + line.slice(at.to));
}

function replaced(line: string, at: { from: number; to: number }, value: string): string {
  return `${line.slice(0, at.from)}!when[${value}]${line.slice(at.to)}`;
}

function editLine(line: string, item: EditedItem, edit: CalendarEdit): string | null {
  const at = findWhen(line, item.whenRaw);
  const old = item.whenRaw === null ? null : parseWhen(item.whenRaw, { trim: true });
  const undated = old !== null && old.date === null;
  switch (edit.kind) {
    case "move": {
      if (!at) return null;
      const timeOnly = undated && edit.date === item.dayAbove;
      return replaced(line, at, buildWhen(edit.date, edit.startMin, edit.endMin, edit.open, timeOnly));
    }
    case "setWhen": {
      if (!at) return null;
      const next = parseWhen(edit.value, { trim: true });
      const sameDay = next !== null && next.date === item.dayAbove && next.endDate === null && next.precision !== "day";
      return replaced(line, at, undated && sameDay ? formatWhen({ ...next, date: null }) : edit.value);
    }
    case "removeWhen":
      return at ? withoutWhen(line, at) : null;
    case "stop": {
      if (!at || old === null || old.precision !== "window" || !old.open || old.time === null) return null;
      const start = clockMinutes(old.time);
      const atDay = dayText(edit.at);
      const end = Math.max(start, daysBetween(item.date, atDay) * 1440 + edit.at.getHours() * 60 + edit.at.getMinutes());
      return replaced(line, at, buildWhen(item.date, start, end, false, undated && atDay === item.date));
    }
    case "place": {
      if (lineFacts(line, null).whens.length > 0) return null;
      const first = new RegExp(TNUM_MARKER.source).exec(line);
      if (!first) return null;
      const value = buildWhen(edit.date, edit.startMin, edit.endMin ?? edit.startMin + item.minutes, false, edit.date === item.dayAbove);
      const marked = `${line.slice(0, first.index)}!when[${value}]${line.slice(first.index + first[0].length).replace(TNUM_MARKER, "")}`;
      const indent = /^[ \t]*/.exec(marked)![0];
      return indent + marked.slice(indent.length).replace(/[ \t]{2,}/g, " ").replace(/[ \t]+$/, "");
    }
    case "unplace": {
      if (!at) return null;
      if (new RegExp(TNUM_MARKER.source).test(line)) return withoutWhen(line, at);
      return `${line.slice(0, at.from)}+tnum[${formatDuration(item.minutes)}]${line.slice(at.to)}`;
    }
    case "done": {
      const list = readList(line);
      if (!list || list.box === null) return null;
      const boxed = line.replace(/^([ \t]*(?:[-*+]|\d+\.)[ \t]+)\\?\[[ xX]\]/, `$1${edit.done ? "[x]" : "[ ]"}`);
      const status = new RegExp(`[ \\t]*${STATUS_MARKER.source}`, "g");
      return boxed.replace(status, (whole, value: string) => (edit.done || value.trim() === DONE_STATUS ? "" : whole));
    }
  }
}

/** The note text with the edit written into the item's line and its totals recomputed, or null. */
export function applyCalendarEdit(content: string, item: EditedItem, edit: CalendarEdit): string | null {
  const lines = content.split("\n");
  const line = lines[item.line];
  if (line === undefined) return null;
  const next = editLine(line, item, edit);
  if (next === null) return null;
  lines[item.line] = next;
  return recomputeTextTotals(lines.join("\n"));
}
