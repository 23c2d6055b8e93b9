// The relation card's state: the chip it was opened from (its identity, stored title and section,
// its place in the document) and the chip's resolution, null while the first lookup runs.
import type { Rect } from "../../../popups/placePopup";
import { hoverCard, type HoverCard } from "../hoverCard";
import type { RelResolution } from "./relationResolve";

export interface RelationCardState {
  active: boolean;
  anchorRect: Rect | null;
  id: string;
  storedTitle: string;
  storedHeading: string;
  resolution: RelResolution | null;
  nodePos: number | null;
}

export type RelationCard = HoverCard<RelationCardState>;

export function relationCard(): RelationCard {
  return hoverCard<RelationCardState>(() => ({
    active: false,
    anchorRect: null,
    id: "",
    storedTitle: "",
    storedHeading: "",
    resolution: null,
    nodePos: null,
  }));
}
