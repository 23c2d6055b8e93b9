// Keeps the editor toolbar's folded parts fitting its width: measured when the bar is mounted and
// 80 ms after its width last changed; a measurement asked for while one runs is skipped.
import { nextTick, onBeforeUnmount, onMounted, ref, type Ref } from "vue";
import { collapseOrder, toolbarOverflow, type ToolbarPart } from "./toolbarOverflow";

const settleMs = 80;

export function useToolbarCollapse(bar: Readonly<Ref<HTMLElement | null>>) {
  const collapsed = ref<ReadonlySet<string>>(new Set());
  const wrapping = ref(false);
  let running = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let observer: ResizeObserver | null = null;
  let lastWidth = -1;
  let alive = true;

  async function measure(): Promise<void> {
    const element = bar.value;
    if (running || !element) return;
    running = true;
    try {
      const result = await toolbarOverflow(element, collapseOrder, async (next) => {
        collapsed.value = next;
        await nextTick();
      });
      if (alive) wrapping.value = result.stillOverflowing;
    } finally {
      running = false;
    }
  }

  onMounted(() => {
    void measure();
    if (typeof ResizeObserver === "undefined" || !bar.value) return;
    // Only the width decides what fits; the rows the bar wraps into change its height alone.
    observer = new ResizeObserver(([entry]) => {
      const width = entry?.contentRect.width ?? 0;
      if (width === lastWidth) return;
      lastWidth = width;
      clearTimeout(timer);
      timer = setTimeout(() => void measure(), settleMs);
    });
    observer.observe(bar.value);
  });
  onBeforeUnmount(() => {
    alive = false;
    observer?.disconnect();
    clearTimeout(timer);
  });

  return {
    isCollapsed: (part: ToolbarPart) => collapsed.value.has(part),
    wrapping,
  };
}
