// The hover card of an unknown tag chip: the tag's name beside the chip it was opened from.
import type { Rect } from "../../../popups/placePopup";
import { hoverCard, type HoverCard } from "../hoverCard";

export interface TagCardState {
  active: boolean;
  anchorRect: Rect | null;
  tagName: string;
}

export type TagCardController = HoverCard<TagCardState>;

export function tagCardController(): TagCardController {
  return hoverCard<TagCardState>(() => ({ active: false, anchorRect: null, tagName: "" }));
}
