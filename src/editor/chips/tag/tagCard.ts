// The hover card of an unknown tag chip: its state and the one pending close, 250 ms after the
// pointer leaves the chip or the card unless it enters the card again.
import { reactive } from "vue";
import type { Rect } from "../../../popups/placePopup";

export interface TagCardState {
  active: boolean;
  anchorRect: Rect | null;
  tagName: string;
}

const closeDelayMs = 250;

export interface TagCardController {
  state: TagCardState;
  open(next: { anchorRect: Rect | null; tagName: string }): void;
  scheduleClose(): void;
  cancelClose(): void;
  closeNow(): void;
}

export function tagCardController(): TagCardController {
  const state = reactive<TagCardState>({ active: false, anchorRect: null, tagName: "" });
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancelClose = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const closeNow = () => {
    cancelClose();
    Object.assign(state, { active: false, anchorRect: null, tagName: "" });
  };
  return {
    state,
    open(next) {
      cancelClose();
      Object.assign(state, { active: true, ...next });
    },
    scheduleClose() {
      cancelClose();
      timer = setTimeout(closeNow, closeDelayMs);
    },
    cancelClose,
    closeNow,
  };
}
