// Which tree row is selected, provided by the sidebar to every row below it.
import { computed, inject, provide, type ComputedRef } from "vue";

const selectedNoteKey = Symbol("tsl-selected-note-id");

export function provideSelectedNote(selectedId: () => string | null): void {
  provide(selectedNoteKey, computed(selectedId));
}

/** Whether the row's note is the selected one; false where nothing is provided. */
export function useIsSelectedNote(id: () => string): ComputedRef<boolean> {
  const selected = inject<ComputedRef<string | null> | null>(selectedNoteKey, null);
  return computed(() => selected !== null && selected.value === id());
}
