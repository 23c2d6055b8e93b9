// Where a pop-up goes beside its anchor: below it when it fits, else above, else on the larger
// side with a shorter box, else over the anchor; submenus go right, or left when that overflows.

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Size {
  width: number;
  height: number;
}

export type PopupSide = "below" | "above" | "over" | "right" | "left";
export type RequestedSide = "below" | "right" | "point";

export interface Placement {
  left: number;
  top: number;
  maxHeight: number;
  side: PopupSide;
}

export interface PlaceOptions {
  side?: RequestedSide;
  gap?: number;
  margin?: number;
  align?: "start" | "end";
}

// The shortest box worth opening on a side where the whole pop-up does not fit.
const shortestUsefulHeight = 160;

const within = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

export function placePopup(anchor: Rect, popup: Size, viewport: Size, options: PlaceOptions = {}): Placement {
  const { side = "below", gap: requestedGap = 4, margin = 8, align = "start" } = options;
  const { width: w, height: h } = popup;
  const { width: W, height: H } = viewport;
  const maxHeight = Math.max(0, H - 2 * margin);
  const clampX = (x: number) => within(x, margin, W - margin - w);
  const clampY = (y: number, height: number) => within(y, margin, H - margin - height);

  if (side === "right") {
    let left = anchor.right + requestedGap;
    let placedSide: PopupSide = "right";
    if (left + w > W - margin) {
      const flipped = anchor.left - requestedGap - w;
      if (flipped >= margin) {
        left = flipped;
        placedSide = "left";
      } else {
        left = clampX(left);
      }
    }
    const used = Math.min(h, maxHeight);
    const top = anchor.top + used > H - margin ? anchor.bottom - used : anchor.top;
    return { left, top: clampY(top, used), maxHeight, side: placedSide };
  }

  const gap = side === "point" ? 0 : requestedGap;
  const left = clampX(align === "end" ? anchor.right - w : anchor.left);
  const below = H - margin - (anchor.bottom + gap);
  const above = anchor.top - gap - margin;
  if (h <= below) return { left, top: clampY(anchor.bottom + gap, h), maxHeight, side: "below" };
  if (h <= above) return { left, top: clampY(anchor.top - gap - h, h), maxHeight, side: "above" };
  if (Math.max(below, above) >= Math.min(h, shortestUsefulHeight)) {
    return below >= above
      ? { left, top: anchor.bottom + gap, maxHeight: below, side: "below" }
      : { left, top: margin, maxHeight: above, side: "above" };
  }
  return { left, top: clampY(anchor.bottom + gap, Math.min(h, maxHeight)), maxHeight, side: "over" };
}
