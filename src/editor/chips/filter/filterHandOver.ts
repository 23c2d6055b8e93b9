// The hand-over of filter changes to the application: 500 ms after the last change, one call per
// branch changed, for the note the changes were made in. When the editor goes away the pending
// changes go at once, so none is lost and none reaches the note opened next.
import type { Filter } from "./filterRows";

export const FILTER_HAND_OVER_MS = 500;

export function filterHandOver(noteId: string | null, send: (noteId: string, key: string, filter: Filter | null) => void) {
  const pending = new Map<string, Filter | null>();
  let timer: ReturnType<typeof setTimeout> | null = null;

  function flush(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const changes = [...pending];
    pending.clear();
    if (noteId !== null) for (const [key, filter] of changes) send(noteId, key, filter);
  }

  return {
    change(key: string, filter: Filter | null): void {
      pending.set(key, filter);
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(flush, FILTER_HAND_OVER_MS);
    },
    flush,
  };
}
