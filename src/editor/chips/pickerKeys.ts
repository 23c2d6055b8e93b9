// The keys a chip's picker takes before the editor and its search field see them: the arrows walk
// the rows round, Enter chooses, and Tab and Escape do what the picker says, when it acts on them.
import type { Ref } from "vue";
import { stepIndex, useCapturedKeys } from "../rich/capturedKeys";

export interface PickerKeys {
  /** How many rows the arrows walk. */
  count(): number;
  enter(): void;
  /** After an arrow has made row `index` the active one (to scroll it into sight). */
  moved?(index: number): void;
  /** Answers whether Tab acted (it widens the scope while there is more to show). */
  tab?(): boolean;
  /** Answers whether Escape acted; otherwise the pop-up's own Escape closes it. */
  escape?(): boolean;
}

export function usePickerKeys(visible: () => boolean, active: Ref<number>, keys: PickerKeys): void {
  useCapturedKeys(visible, (event) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      const count = keys.count();
      if (count > 0) {
        active.value = stepIndex(active.value, event.key === "ArrowDown" ? 1 : -1, count, () => true);
        keys.moved?.(active.value);
      }
      return true;
    }
    if (event.key === "Enter") {
      keys.enter();
      return true;
    }
    if (event.key === "Tab") return keys.tab?.() ?? false;
    if (event.key === "Escape") return keys.escape?.() ?? false;
    return false;
  });
}
