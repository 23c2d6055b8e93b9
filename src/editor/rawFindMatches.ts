// The find query's matches in the raw text, in order and never overlapping. After an edit the
// search runs again from just before the edit only until it meets a match it had before, from
// which on the old matches, moved through the edit, are still the ones a whole search finds.
import type { ChangeSet, EditorState } from "@codemirror/state";
import type { SearchQuery } from "@codemirror/search";
import type { FindMatch } from "./noteTextEditor";

export function matchesOf(state: EditorState, query: SearchQuery, from = 0, into: FindMatch[] = []): FindMatch[] {
  const cursor = query.getCursor(state, from);
  for (let next = cursor.next(); !next.done; next = cursor.next()) into.push({ from: next.value.from, to: next.value.to });
  return into;
}

/** The matches in `state` after `changes`, given those before them. */
export function rematchText(before: readonly FindMatch[], changes: ChangeSet, state: EditorState, query: SearchQuery): FindMatch[] {
  let oldFrom = Infinity;
  let oldTo = -Infinity;
  let newFrom = Infinity;
  let newTo = -Infinity;
  changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    [oldFrom, oldTo, newFrom, newTo] = [Math.min(oldFrom, fromA), Math.max(oldTo, toA), Math.min(newFrom, fromB), Math.max(newTo, toB)];
  });
  if (oldFrom === Infinity) return [...before];
  const found = before.filter((match) => match.to <= oldFrom);
  const after = before
    .filter((match) => match.from >= oldTo)
    .map((match) => ({ from: changes.mapPos(match.from, 1), to: changes.mapPos(match.to, -1) }));
  // No match reaching into the edit starts further back than the query is long.
  const reach = query.search.toLowerCase().length;
  const cursor = query.getCursor(state, Math.max(newFrom - reach, found.at(-1)?.to ?? 0, 0));
  let next = 0;
  for (let step = cursor.next(); !step.done; step = cursor.next()) {
    const { from, to } = step.value;
    if (from >= newTo) {
      while (next < after.length && after[next]!.from < from) next++;
      const old = after[next];
      if (old && old.from === from && old.to === to) return found.concat(after.slice(next));
    }
    found.push({ from, to });
  }
  return found;
}
