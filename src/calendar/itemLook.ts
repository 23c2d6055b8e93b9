// How an entry is marked up wherever the view draws it: its kind, note, line and states as data
// attributes and classes, its note's path as hover text, and the colour of its first coloured tag.
import { DEFAULT_TAG_COLOR, type Tag } from "../api/commands/tags";
import type { CalendarItem } from "./calendarTypes";
import type { GridPart } from "./gridGeometry";

/** The colour of the entry's first tag that has one of its own (the line's tags come first). */
export function tagColor(item: CalendarItem, tags: readonly Tag[]): string | null {
  for (const name of item.tags) {
    const tag = tags.find((candidate) => candidate.name.toLowerCase() === name.toLowerCase());
    if (tag && tag.color !== "" && tag.color.toLowerCase() !== DEFAULT_TAG_COLOR) return tag.color;
  }
  return null;
}

/** "☑ " or "☐ " before a checklist entry's title. */
export function checkMark(item: CalendarItem): string {
  if (!item.checklist) return "";
  return item.done ? "\u2611 " : "\u2610 ";
}

export interface LookOptions {
  part?: GridPart;
  running?: boolean;
  dragging?: boolean;
  draggable?: boolean;
}

/** The attributes, classes and style of an entry's element. */
export function itemLook(item: CalendarItem, tags: readonly Tag[], options: LookOptions = {}) {
  const color = tagColor(item, tags);
  const segment = options.part?.segment ?? null;
  return {
    class: {
      [`kind-${item.kind}`]: true,
      overdue: item.overdue,
      done: item.done,
      "segment-head": segment === "head",
      "segment-tail": segment === "tail",
      tagged: color !== null,
      dragging: options.dragging === true,
      draggable: options.draggable === true,
    },
    "data-kind": item.kind,
    "data-note-id": item.noteId,
    "data-line": String(item.line),
    "data-overdue": item.overdue ? "true" : undefined,
    "data-running": options.running ? "true" : undefined,
    "data-segment": segment ?? undefined,
    "data-tag-color": color ?? undefined,
    title: item.path,
    style: color === null ? undefined : { "--tag-color": color },
  };
}
