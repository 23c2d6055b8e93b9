// Keys a pop-up over the editor acts on before the editor sees them: a key-down listener on the
// whole document, in the capture phase, while the component is mounted and the pop-up visible.
import { onBeforeUnmount, onMounted } from "vue";

/** The handler answers true for a key it acted on; that key goes no further. */
export function useCapturedKeys(visible: () => boolean, handle: (event: KeyboardEvent) => boolean): void {
  const listener = (event: KeyboardEvent) => {
    if (!visible() || !handle(event)) return;
    event.preventDefault();
    event.stopPropagation();
  };
  onMounted(() => document.addEventListener("keydown", listener, true));
  onBeforeUnmount(() => document.removeEventListener("keydown", listener, true));
}

/** The next (step 1) or previous (step −1) index among those allowed, wrapping round; −1 for none. */
export function stepIndex(current: number, step: 1 | -1, length: number, allowed: (index: number) => boolean): number {
  for (let moved = 1; moved <= length; moved += 1) {
    const index = (((current + step * moved) % length) + length) % length;
    if (allowed(index)) return index;
  }
  return -1;
}
