// What the calendar keeps between openings, in the web view's local storage: scope, toggles,
// branch mode, the anchor day and the tag filter. Tags are kept by their ids, never by name, so
// nothing a sealed vault holds is written outside it in clear. Each field is read on its own:
// a broken one falls back to its default and leaves the others as stored.
import { isCalendarDate } from "../syntax";
import type { TagFilter } from "./calendarTypes";

export const CALENDAR_STATE_KEY = "tessalineCalendar";

export type CalendarScope = "day" | "week" | "month";
export interface CalendarToggles {
  timed: boolean;
  tasks: boolean;
  overdue: boolean;
  allday: boolean;
}
export type BranchMode = "branch" | "vault";

export interface CalendarViewState {
  scope: CalendarScope;
  toggles: CalendarToggles;
  branch: BranchMode;
  anchor: string;
  /** The filter with tag ids in place of names. */
  tags: TagFilter;
}

const SCOPES: readonly CalendarScope[] = ["day", "week", "month"];
const TOGGLES = ["timed", "tasks", "overdue", "allday"] as const;

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function names(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === "string" && entry !== "") : [];
}

/** The view state a stored text gives, `today` standing in for a missing or broken anchor. */
export function readViewState(text: string | null, today: string): CalendarViewState {
  let parsed: unknown = null;
  try {
    parsed = text === null ? null : JSON.parse(text);
  } catch {
    parsed = null;
  }
  const stored = record(parsed);
  const toggles = record(stored.toggles);
  const tags = record(stored.tags);
  const anchor = stored.anchor;
  return {
    scope: SCOPES.includes(stored.scope as CalendarScope) ? (stored.scope as CalendarScope) : "week",
    toggles: Object.fromEntries(TOGGLES.map((key) => [key, typeof toggles[key] === "boolean" ? toggles[key] : true])) as unknown as CalendarToggles,
    branch: stored.branch === "branch" ? "branch" : "vault",
    anchor: typeof anchor === "string" && isCalendarDate(anchor) ? anchor : today,
    tags: { include: names(tags.include), exclude: names(tags.exclude), mode: tags.mode === "all" ? "all" : "any" },
  };
}

/** The stored view state; unreadable storage gives the defaults. */
export function loadViewState(today: string): CalendarViewState {
  let text: string | null = null;
  try {
    text = localStorage.getItem(CALENDAR_STATE_KEY);
  } catch {
    // storage refused: the defaults stand
  }
  return readViewState(text, today);
}

/** Stores the whole view state; a refusal of the storage is ignored. */
export function saveViewState(state: CalendarViewState): void {
  try {
    localStorage.setItem(CALENDAR_STATE_KEY, JSON.stringify(state));
  } catch {
    // storage refused: the state lives until the view closes
  }
}

interface NamedTag {
  id: string;
  name: string;
}

/** The filter as stored: vault tags by id; a name that is no vault tag cannot be kept. */
export function filterToIds(filter: TagFilter, tags: readonly NamedTag[]): TagFilter {
  const ids = (list: string[]) =>
    list.flatMap((name) => {
      const tag = tags.find((candidate) => candidate.name.toLowerCase() === name.toLowerCase());
      return tag ? [tag.id] : [];
    });
  return { include: ids(filter.include), exclude: ids(filter.exclude), mode: filter.mode };
}

/** The filter as the view uses it: stored ids as the vault's tag names; unknown ids are dropped. */
export function filterFromIds(stored: TagFilter, tags: readonly NamedTag[]): TagFilter {
  const byId = new Map(tags.map((tag) => [tag.id, tag.name]));
  const named = (list: string[]) => list.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : []));
  return { include: named(stored.include), exclude: named(stored.exclude), mode: stored.mode };
}
