// Panel widths that the user drags, kept in local storage in whole CSS pixels. Pointer distances
// are in window pixels while the page is zoomed, so they are divided by the zoom.
import { onBeforeUnmount, ref, type Ref } from "vue";
import { currentUiZoom } from "../settings/uiZoom";

export interface PanelBounds {
  min: number;
  max: number;
  /** The window width's share that the panel may take at most, in window pixels. */
  viewportMax?: () => number;
}

export interface ResizablePanelOptions extends PanelBounds {
  defaultWidth: number | (() => number);
  storageKey: string;
  direction?: "grow-right" | "grow-left";
}

/** The width held within min and the upper bound (never below min). */
export function clampWidth(width: number, bounds: PanelBounds, zoom: number): number {
  const upper = bounds.viewportMax ? Math.min(bounds.max, bounds.viewportMax() / zoom) : bounds.max;
  return Math.min(Math.max(width, bounds.min), Math.max(bounds.min, upper));
}

/** The stored width, or the default when none is stored, it is not a number or it is 0. */
export function storedWidth(text: string | null, defaultWidth: number): number {
  const stored = text === null ? Number.NaN : Number.parseInt(text, 10);
  return Number.isNaN(stored) || stored === 0 ? defaultWidth : stored;
}

export function useResizablePanel(options: ResizablePanelOptions): {
  width: Ref<number>;
  startResize: (event: MouseEvent) => void;
} {
  const defaultWidth = () =>
    typeof options.defaultWidth === "function" ? options.defaultWidth() : options.defaultWidth;
  const clamp = (value: number) => clampWidth(value, options, currentUiZoom());
  const width = ref(clamp(storedWidth(localStorage.getItem(options.storageKey), defaultWidth())));
  const sign = options.direction === "grow-left" ? -1 : 1;
  let stop: (() => void) | null = null;

  function startResize(event: MouseEvent): void {
    stop?.();
    const startX = event.clientX;
    const startWidth = width.value;
    const body = document.body.style;
    const saved = { cursor: body.cursor, userSelect: body.userSelect };
    const move = (moved: MouseEvent) => {
      width.value = clamp(Math.round(startWidth + (sign * (moved.clientX - startX)) / currentUiZoom()));
    };
    const release = () => {
      stop?.();
      localStorage.setItem(options.storageKey, String(width.value));
    };
    stop = () => {
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", release);
      body.cursor = saved.cursor;
      body.userSelect = saved.userSelect;
      stop = null;
    };
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", release);
    body.cursor = "col-resize";
    body.userSelect = "none";
  }

  onBeforeUnmount(() => stop?.());
  return { width, startResize };
}
