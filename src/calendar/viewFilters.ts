// Which entries the view shows: the selected branch of the tree, the four kind toggles and the
// tag filter; and the tags offered by the tags pop-over with their counts.
import type { Note } from "../api/commands/notes";
import type { CalendarItem, TagFilter } from "./calendarTypes";
import type { CalendarToggles } from "./viewState";

const BRANCH_DEPTH = 64;

/** The ids of the notes in the branch of `selectedId`: it and every note found below it within 64 steps. */
export function branchNoteIds(notes: readonly Note[], selectedId: string): Set<string> {
  const parentOf = new Map(notes.map((note) => [note.id, note.parent_id]));
  const inside = new Set<string>();
  for (const note of notes) {
    let at: string | null = note.id;
    for (let step = 0; at !== null && step <= BRANCH_DEPTH; step += 1) {
      if (at === selectedId) {
        inside.add(note.id);
        break;
      }
      at = parentOf.get(at) ?? null;
    }
  }
  return inside;
}

/** Whether the toggles let an entry show: overdue ones only with Overdue, then by kind. */
export function togglesShow(item: CalendarItem, toggles: CalendarToggles): boolean {
  if (item.overdue && !toggles.overdue) return false;
  if (item.kind === "task") return toggles.tasks;
  if (item.allDay) return toggles.allday;
  return toggles.timed;
}

/** The tags of the entries with their counts (names compared without case), plus every filtered name. */
export function tagCounts(items: readonly CalendarItem[], filter: TagFilter): { name: string; count: number }[] {
  const counts = new Map<string, { name: string; count: number }>();
  for (const item of items) {
    for (const tag of item.tags) {
      const entry = counts.get(tag.toLowerCase()) ?? { name: tag, count: 0 };
      entry.count += 1;
      counts.set(tag.toLowerCase(), entry);
    }
  }
  for (const name of [...filter.include, ...filter.exclude]) {
    if (!counts.has(name.toLowerCase())) counts.set(name.toLowerCase(), { name, count: 0 });
  }
  return [...counts.values()].sort((a, b) => b.count - a.count || a.name.localeCompare(b.name));
}

/** The filter with a name moved one step along off → include → exclude → off. */
export function cycleTag(filter: TagFilter, name: string): TagFilter {
  const key = name.toLowerCase();
  const has = (list: string[]) => list.some((entry) => entry.toLowerCase() === key);
  const without = (list: string[]) => list.filter((entry) => entry.toLowerCase() !== key);
  if (has(filter.include)) return { ...filter, include: without(filter.include), exclude: [...filter.exclude, name] };
  if (has(filter.exclude)) return { ...filter, exclude: without(filter.exclude) };
  return { ...filter, include: [...filter.include, name] };
}

