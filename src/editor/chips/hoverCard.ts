// A chip's hover card: its reactive state and the one pending close, 250 ms after the pointer
// leaves the chip or the card unless it enters the card again.
import { reactive } from "vue";
import type { Rect } from "../../popups/placePopup";

const closeDelayMs = 250;

export interface HoverCard<S extends { active: boolean }> {
  state: S;
  /** Shows the card with these fields. */
  open(next: Omit<S, "active">): void;
  /** Merges fields while the card is shown; nothing once it closed. */
  patch(fields: Partial<Omit<S, "active">>): void;
  scheduleClose(): void;
  cancelClose(): void;
  closeNow(): void;
}

export function hoverCard<S extends { active: boolean }>(closed: () => S): HoverCard<S> {
  const state = reactive(closed()) as S;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancelClose = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const closeNow = () => {
    cancelClose();
    Object.assign(state, closed());
  };
  return {
    state,
    open(next) {
      cancelClose();
      Object.assign(state, next, { active: true });
    },
    patch(fields) {
      if (state.active) Object.assign(state, fields);
    },
    scheduleClose() {
      cancelClose();
      timer = setTimeout(closeNow, closeDelayMs);
    },
    cancelClose,
    closeNow,
  };
}

/** An element's rectangle as the pop-ups take it. */
export function rectOf(el: Element): Rect {
  const rect = el.getBoundingClientRect();
  return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
}
