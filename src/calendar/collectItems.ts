// The calendar's entries, read from the text of every note line by line: what each dated line
// is, on which day and at what times, what it adds to its day, and whether it is overdue. Lines
// below a dated list item or heading take its date ("day items" of a log).
import type { Note } from "../api/commands/notes";
import { daysBetween, fencedLines, formatWhenLabel, localMidnight, parseDeadline, type DeadlineValue, type WhenValue } from "../syntax";
import type { CalendarItem, CalendarKind, MonthDue } from "./calendarTypes";
import { cleanText, clockMinutes, HEADING_LINE, lineFacts, memoisedWhenReader, readList, uniqueNames, type LineFacts, type WhenReader } from "./lineFacts";

/** The ancestors followed for a note's path. */
const PATH_DEPTH = 64;

export interface CalendarModel {
  items: CalendarItem[];
  monthDue: MonthDue[];
}

// The moment `minutes` after the local midnight of a date, plus `seconds`; midnights are read
// once per pass, since a vault's lines share few dates.
function momentReader(): (date: string, minutes: number, seconds?: number) => number {
  const midnights = new Map<string, Date | null>();
  return (date, minutes, seconds = 0) => {
    let midnight = midnights.get(date);
    if (midnight === undefined) {
      midnight = localMidnight(date);
      midnights.set(date, midnight);
    }
    if (midnight === null) return Number.NaN;
    const moment = new Date(midnight.getTime());
    moment.setHours(0, minutes, seconds);
    return moment.getTime();
  };
}

function notePath(note: Note, byId: ReadonlyMap<string, Note>): string {
  const titles = [note.title];
  let parent = note.parent_id;
  for (let step = 0; parent !== null && step < PATH_DEPTH; step += 1) {
    const above = byId.get(parent);
    if (!above) break;
    titles.unshift(above.title);
    parent = above.parent_id;
  }
  return titles.join(" \u203a ");
}

interface Dated {
  date: string | null;
}
interface ListEntry extends Dated {
  indent: number;
}
interface HeadingEntry extends Dated {
  level: number;
  text: string;
}

/** The innermost entry of a stack that has a date. */
function innermostDate(stack: readonly Dated[]): string | null {
  for (let i = stack.length - 1; i >= 0; i -= 1) {
    const date = stack[i]!.date;
    if (date !== null) return date;
  }
  return null;
}

// The item's end in minutes after midnight of its date, for a closed window.
function windowEnd(when: WhenValue, date: string, start: number): number | null {
  if (when.precision !== "window" || when.open || when.endTime === null) return null;
  const end = clockMinutes(when.endTime);
  if (when.endDate !== null) return end + 1440 * daysBetween(date, when.endDate);
  return end < start ? end + 1440 : end;
}

function itemKind(when: WhenValue, checklist: boolean, facts: LineFacts, dayOnTop: boolean): CalendarKind {
  if (when.precision === "window" && when.open) return "running";
  if (checklist) return "task";
  if (facts.billing) return "billing";
  if (dayOnTop) return "allday";
  return "event";
}

// What every entry of one line shares.
interface LineBase {
  noteId: string;
  noteTitle: string;
  path: string;
  line: number;
  checklist: boolean;
  facts: LineFacts;
  dayAbove: string | null;
  tags: string[];
}
type EntryFields = Omit<CalendarItem, "source" | "noteId" | "noteTitle" | "path" | "line" | "checklist" | "done" | "closed" | "dayAbove" | "tags">;

// One entry as a literal of all its fields, so that every entry has the same shape.
function entry(base: LineBase, f: EntryFields): CalendarItem {
  return {
    id: f.id,
    source: "vault",
    noteId: base.noteId,
    noteTitle: base.noteTitle,
    path: base.path,
    line: base.line,
    date: f.date,
    startMin: f.startMin,
    endMin: f.endMin,
    allDay: f.allDay,
    kind: f.kind,
    title: f.title,
    minutes: f.minutes,
    checklist: base.checklist,
    done: base.facts.done,
    closed: base.facts.closed,
    overdue: f.overdue,
    due: f.due,
    matchText: f.matchText,
    occurrence: f.occurrence,
    whenRaw: f.whenRaw,
    dayAbove: base.dayAbove,
    tags: base.tags,
  };
}

// Reads one note into the shared lists.
interface Pass {
  now: number;
  model: CalendarModel;
  when: WhenReader;
  deadline: (value: string) => DeadlineValue | null;
  momentOn: ReturnType<typeof momentReader>;
}

// Deadline values read once per pass.
function deadlineReader(): (value: string) => DeadlineValue | null {
  const seen = new Map<string, DeadlineValue | null>();
  return (value) => {
    let read = seen.get(value);
    if (read === undefined) {
      read = parseDeadline(value);
      seen.set(value, read);
    }
    return read;
  };
}

function readNote(note: Note, path: string, noteTags: string[], pass: Pass): void {
  const { now, model, momentOn } = pass;
  const fenced = fencedLines(note.content);
  const seen = new Map<string, number>();
  const occurrence = (matchText: string) => {
    const count = seen.get(matchText) ?? 0;
    seen.set(matchText, count + 1);
    return count;
  };
  const lists: ListEntry[] = [];
  const headings: HeadingEntry[] = [];
  let first = true;
  note.content.split("\n").forEach((line, index) => {
    if (fenced[index] || line.trim() === "") return;
    const isFirst = first;
    first = false;
    const list = readList(line);
    const heading = list ? null : HEADING_LINE.exec(line);
    if (list) {
      const indent = list.indent.length;
      while (lists.length > 0 && lists[lists.length - 1]!.indent >= indent) lists.pop();
    } else {
      lists.length = 0;
    }
    const level = heading ? heading[1]!.length : 0;
    if (heading) while (headings.length > 0 && headings[headings.length - 1]!.level >= level) headings.pop();
    const dayAbove = innermostDate(lists) ?? innermostDate(headings);
    const headingAbove = headings.length > 0 ? headings[headings.length - 1]!.text : "";
    const facts = lineFacts(line, list?.box ?? null, pass.when);
    const counting = facts.whens.find((w) => w.value.date !== null) ?? (dayAbove !== null ? facts.whens[0] : undefined);
    // Most lines make no entry: their text is cleaned and their tags gathered only when one does.
    const makes = heading !== null || counting !== undefined || facts.deadlines.length > 0 || (facts.tnum !== null && dayAbove !== null);
    const cleaned = makes ? cleanText(list ? list.rest : heading ? heading[2]! : line) : "";
    const checklist = list !== null && list.box !== null;
    const title = cleaned || headingAbove || note.title;
    const tags = facts.tags.length === 0 ? noteTags : uniqueNames([...facts.tags, ...noteTags]);
    const base: LineBase = { noteId: note.id, noteTitle: note.title, path, line: index, checklist, facts, dayAbove, tags };
    let gives: string | null = null;
    if (counting) {
      const when = counting.value;
      const date = when.date ?? dayAbove!;
      gives = date;
      const bareDay = list !== null && when.precision === "day" && cleaned === "";
      if (!bareDay) {
        const start = when.time === null ? null : clockMinutes(when.time);
        const end = start === null ? null : windowEnd(when, date, start);
        const dayOnTop = when.precision === "day" && (heading !== null || isFirst);
        const open = when.precision === "window" && when.open;
        const length = end !== null && start !== null ? end - start : null;
        let dueAt = Number.NaN;
        if (checklist && !facts.closed) {
          dueAt = end !== null ? momentOn(date, end) : start !== null ? momentOn(date, start) : momentOn(date, 23 * 60 + 59, 59);
        }
        const matchText = formatWhenLabel(when);
        model.items.push(entry(base, {
          id: `${note.id}:${index}`,
          date,
          startMin: start,
          endMin: end,
          allDay: when.precision === "day",
          kind: itemKind(when, checklist, facts, dayOnTop),
          title: dayOnTop ? (heading ? cleaned : "") || note.title : title,
          minutes: open ? 0 : (facts.tnum ?? length ?? 0),
          overdue: dueAt < now,
          due: false,
          matchText,
          occurrence: occurrence(matchText),
          whenRaw: counting.raw,
        }));
      }
    } else if (facts.tnum !== null && dayAbove !== null) {
      model.items.push(entry(base, {
        id: `${note.id}:${index}`,
        date: dayAbove,
        startMin: null,
        endMin: null,
        allDay: false,
        kind: "unplaced",
        title,
        minutes: facts.tnum,
        overdue: false,
        due: false,
        matchText: title,
        occurrence: occurrence(title),
        whenRaw: null,
      }));
    }
    for (const value of facts.deadlines) {
      const deadline = pass.deadline(value);
      if (deadline?.precision === "month") {
        model.monthDue.push({ noteId: note.id, line: index, month: value, title, done: facts.done, matchText: value, occurrence: occurrence(value), tags });
        continue;
      }
      if (deadline?.precision !== "day" && deadline?.precision !== "time") continue;
      const date = value.slice(0, 10);
      const start = deadline.time === null ? null : clockMinutes(deadline.time);
      const dueAt = start === null ? momentOn(date, 23 * 60 + 59, 59) : momentOn(date, start, 59);
      model.items.push(entry(base, {
        id: `${note.id}:${index}:due`,
        date,
        startMin: start,
        endMin: null,
        allDay: start === null,
        kind: "task",
        title,
        minutes: 0,
        overdue: !facts.closed && dueAt < now,
        due: true,
        matchText: value,
        occurrence: occurrence(value),
        whenRaw: null,
      }));
    }
    if (list) lists.push({ indent: list.indent.length, date: gives });
    if (heading) headings.push({ level, date: gives, text: cleaned });
  });
}

/**
 * Every calendar entry and month deadline of the notes. `now` decides what is overdue; `tagNames`
 * maps the notes' tag ids to the names the filter and the lines use.
 */
export function collectCalendarItems(notes: readonly Note[], now: Date, tagNames: ReadonlyMap<string, string>): CalendarModel {
  const byId = new Map(notes.map((note) => [note.id, note]));
  const model: CalendarModel = { items: [], monthDue: [] };
  const pass: Pass = { now: now.getTime(), model, when: memoisedWhenReader(), deadline: deadlineReader(), momentOn: momentReader() };
  for (const note of notes) {
    const noteTags = uniqueNames((note.tags ?? []).flatMap((id) => {
      const name = tagNames.get(id);
      return name === undefined ? [] : [name];
    }));
    readNote(note, notePath(note, byId), noteTags, pass);
  }
  return model;
}
