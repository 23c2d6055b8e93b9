// The one hover card of the entries, shared by the mention chips and the entry cards: it shows
// the entries a chip's last lookup found (or the card's own entry) and closes as the pointer leaves.
import { reactive } from "vue";
import type { RefEntry } from "../../../notes/entryIndex";
import type { Rect } from "../../../popups/placePopup";

export interface EntryHoverState {
  active: boolean;
  anchorRect: Rect | null;
  entries: RefEntry[];
}

const closed = (): EntryHoverState => ({ active: false, anchorRect: null, entries: [] });

export function entryHover() {
  const state = reactive(closed()) as EntryHoverState;
  return {
    state,
    open(anchorRect: Rect, entries: RefEntry[]) {
      Object.assign(state, { active: true, anchorRect, entries });
    },
    close() {
      Object.assign(state, closed());
    },
  };
}

export type EntryHover = ReturnType<typeof entryHover>;
