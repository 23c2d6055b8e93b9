// The root's search: the trail and the panel flag, the set of notes with a sync conflict, and the
// result over the listed notes, recomputed when any of them changes.
import { computed, ref, shallowRef, watch } from "vue";
import { backendApi } from "../api/backendApi";
import type { Note } from "../api/commands/notes";
import { createSearchCache, searchNotes, type SearchStep } from "./searchNotes";

export function createSearchState(notes: () => readonly Note[]) {
  const steps = shallowRef<SearchStep[]>([]);
  const expanded = ref(false);
  const conflictIds = shallowRef<ReadonlySet<string>>(new Set());
  // Every note's lower-cased text and lines, and the last result over them: held while a search
  // is on, let go when the trail is emptied, so a closed search keeps no copy of the vault.
  let cache = createSearchCache();
  watch(steps, (next) => {
    if (next.length === 0) cache = createSearchCache();
  });

  async function readConflicts(): Promise<void> {
    conflictIds.value = new Set(await backendApi.notesWithConflicts());
  }
  // The set is read when the trail first comes to hold a conflicts step.
  watch(
    () => steps.value.some((step) => step.kind === "conflicts"),
    (has, had) => {
      if (has && !had) void readConflicts();
    },
  );

  const result = computed(() =>
    steps.value.length === 0 ? null : searchNotes(notes(), steps.value, { cache, conflictIds: conflictIds.value, now: Date.now() }),
  );

  return {
    steps,
    expanded,
    result,
    readConflicts,
    /** How many notes the search holds prepared. */
    preparedNotes: () => cache.size(),
    setSteps: (next: SearchStep[]) => void (steps.value = next),
    addStep: (step: SearchStep) => void (steps.value = [...steps.value, step]),
  };
}

export type SearchState = ReturnType<typeof createSearchState>;
