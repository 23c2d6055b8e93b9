// Where over a row a dragged note would land, and how fast the list scrolls near its edges.
import type { DropPosition } from "./movePlan";

/** The top quarter of a row drops above it, the bottom quarter below it, the middle into it. */
export function dropPositionAt(pointerY: number, rowTop: number, rowHeight: number): Exclude<DropPosition, "root"> {
  const fraction = rowHeight > 0 ? (pointerY - rowTop) / rowHeight : 0.5;
  if (fraction < 0.25) return "above";
  if (fraction > 0.75) return "below";
  return "child";
}

export const autoScrollZone = 48;
const autoScrollFastest = 14;

/**
 * Pixels to scroll in one frame, negative upwards, for a pointer at `pointerY` over a list that
 * spans `top` to `bottom`: 14 at an edge, 1 at the inner border of its zone, 0 outside both zones.
 */
export function autoScrollStep(pointerY: number, top: number, bottom: number): number {
  const speed = (distance: number) => Math.ceil(autoScrollFastest * (1 - Math.max(0, distance) / autoScrollZone));
  const fromTop = pointerY - top;
  const fromBottom = bottom - pointerY;
  if (fromTop < autoScrollZone) return -speed(fromTop);
  if (fromBottom < autoScrollZone) return speed(fromBottom);
  return 0;
}
