// The records of the calendar: one entry on the grid, a deadline of a whole month, the tag filter
// and one action on one entry's line.

export type CalendarKind = "running" | "task" | "billing" | "allday" | "event" | "unplaced";

/** One entry on the calendar, read from one line of one note. */
export interface CalendarItem {
  /** Note id ":" line index; deadlines add ":due". */
  id: string;
  source: "vault";
  noteId: string;
  noteTitle: string;
  /** The titles of the note's ancestors and its own, joined by " › ". */
  path: string;
  /** The line's index in the note text (lines split at "\n"). */
  line: number;
  /** YYYY-MM-DD. */
  date: string;
  /** Minutes after midnight of `date`; `endMin` may pass 1440 when a window runs into later days. */
  startMin: number | null;
  endMin: number | null;
  allDay: boolean;
  kind: CalendarKind;
  title: string;
  /** What the entry adds to its day's total. */
  minutes: number;
  checklist: boolean;
  done: boolean;
  closed: boolean;
  overdue: boolean;
  due: boolean;
  /** The text by which the note editor finds the line, and how many earlier entries of the note had it. */
  matchText: string;
  occurrence: number;
  /** The bracket content of the line's counting when, as written. */
  whenRaw: string | null;
  /** The date of the nearest dated list item or heading above the line. */
  dayAbove: string | null;
  /** The line's own tag names, then its note's, without repeats (compared without case). */
  tags: string[];
}

/** A deadline with month precision, shown above the month grid. */
export interface MonthDue {
  noteId: string;
  line: number;
  /** YYYY-MM. */
  month: string;
  title: string;
  done: boolean;
  matchText: string;
  occurrence: number;
  tags: string[];
}

export interface TagFilter {
  include: string[];
  exclude: string[];
  mode: "any" | "all";
}

/** One action on one entry's line. */
export type CalendarEdit =
  | { kind: "move"; date: string; startMin: number; endMin: number | null; open: boolean }
  | { kind: "setWhen"; value: string }
  | { kind: "removeWhen" }
  | { kind: "stop"; at: Date }
  | { kind: "place"; date: string; startMin: number; endMin?: number | null }
  | { kind: "unplace" }
  | { kind: "done"; done: boolean };
