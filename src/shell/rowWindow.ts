// Long lists of rows of one height drawn as the stretch their scrolled view holds, with spacers
// standing for the rest: ten thousand open rows would take seconds to build.
import { computed, onBeforeUnmount, ref, watch, type Ref } from "vue";

/** The rows to draw, [start, end), for a view scrolled to `top` and `height` high, with a margin of rows each side. */
export function rowWindow(count: number, top: number, height: number, rowHeight: number, margin = 20): { start: number; end: number } {
  const screen = Math.ceil(height / rowHeight);
  const first = Math.floor(Math.max(0, top) / rowHeight);
  // Scrolled past a list that shrank: the last screenful, until the view's own scroll catches up.
  const start = Math.max(0, Math.min(first - margin, count - screen - margin));
  const end = Math.min(count, Math.max(first, start) + screen + margin);
  return { start, end };
}

/** The nearest scroll position that shows row `index` whole: unchanged when it already shows. */
export function scrollToShow(index: number, top: number, height: number, rowHeight: number): number {
  const rowTop = index * rowHeight;
  if (rowTop < top) return rowTop;
  const rowBottom = rowTop + rowHeight;
  return rowBottom > top + height ? Math.max(0, rowBottom - height) : top;
}

/**
 * The drawn stretch of a list of `count()` rows in the scrolled element `list`: call `measure` on
 * its scroll; its size and a row's height (the first row matching `rowSelector`) are read again
 * whenever it resizes or is replaced.
 */
export function useRowWindow(count: () => number, list: Ref<HTMLElement | null>, rowSelector: string, fallbackRowHeight: number) {
  const scrollTop = ref(0);
  const viewHeight = ref(800);
  const rowHeight = ref(fallbackRowHeight);
  const range = computed(() => rowWindow(count(), scrollTop.value, viewHeight.value, rowHeight.value));

  function measure(): void {
    const el = list.value;
    if (!el) return;
    scrollTop.value = el.scrollTop;
    viewHeight.value = el.clientHeight || viewHeight.value;
    const row = el.querySelector<HTMLElement>(rowSelector);
    if (row && row.offsetHeight > 0) rowHeight.value = row.offsetHeight;
  }

  const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
  watch(
    list,
    (el, old) => {
      if (old) observer?.unobserve(old);
      if (el) observer?.observe(el);
      measure();
    },
    { flush: "post", immediate: true },
  );
  onBeforeUnmount(() => observer?.disconnect());

  return { range, rowHeight, measure, spacer: (rows: number) => ({ height: `${rows * rowHeight.value}px` }) };
}
