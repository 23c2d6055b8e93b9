// The note editor's one pending save: 300 ms after the last keystroke in the title or the raw
// editor, at once when the field is left, and never lost when the editor goes away.

export const saveDelayMs = 300;

export function createSaveTimer(save: () => void) {
  let pending: ReturnType<typeof setTimeout> | null = null;

  function cancel(): void {
    if (pending !== null) clearTimeout(pending);
    pending = null;
  }

  return {
    /** Restarts the wait. */
    soon(): void {
      cancel();
      pending = setTimeout(() => {
        pending = null;
        save();
      }, saveDelayMs);
    },
    now(): void {
      cancel();
      save();
    },
    cancel,
    /** Saves now when a save is waiting. */
    flush(): void {
      if (pending !== null) this.now();
    },
  };
}
