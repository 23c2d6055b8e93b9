import { describe, expect, it } from "vitest";
import { placePopup, type PlaceOptions, type Placement, type Rect, type Size } from "./placePopup";

const viewport: Size = { width: 1000, height: 600 };
// An anchor 20 px high at `top`, 100 px wide at `left`.
const anchorAt = (left: number, top: number, width = 100, height = 20): Rect => ({
  left,
  top,
  right: left + width,
  bottom: top + height,
});

interface Case {
  name: string;
  anchor: Rect;
  popup: Size;
  options?: PlaceOptions;
  expected: Placement;
}

const cases: Case[] = [
  {
    name: "fits below",
    anchor: anchorAt(50, 100),
    popup: { width: 200, height: 300 },
    expected: { left: 50, top: 124, maxHeight: 584, side: "below" },
  },
  {
    name: "fits only above",
    anchor: anchorAt(50, 500),
    popup: { width: 200, height: 300 },
    expected: { left: 50, top: 196, maxHeight: 584, side: "above" },
  },
  {
    // 200 below, 250 above: neither fits; the larger side (above) holds at least 160.
    name: "larger side above, shortened",
    anchor: anchorAt(50, 262, 100, 126),
    popup: { width: 200, height: 300 },
    expected: { left: 50, top: 8, maxHeight: 250, side: "above" },
  },
  {
    name: "larger side below, shortened",
    anchor: anchorAt(50, 230, 100, 20),
    popup: { width: 200, height: 400 },
    expected: { left: 50, top: 254, maxHeight: 338, side: "below" },
  },
  {
    // 100 below, 120 above: the larger is under 160, so the pop-up covers the anchor.
    name: "over the anchor",
    anchor: anchorAt(50, 132, 100, 356),
    popup: { width: 200, height: 300 },
    expected: { left: 50, top: 292, maxHeight: 584, side: "over" },
  },
  {
    name: "aligned to the anchor's end, held inside the left margin",
    anchor: anchorAt(20, 100),
    popup: { width: 200, height: 100 },
    options: { align: "end" },
    expected: { left: 8, top: 124, maxHeight: 584, side: "below" },
  },
  {
    name: "held inside the right margin",
    anchor: anchorAt(900, 100),
    popup: { width: 200, height: 100 },
    expected: { left: 792, top: 124, maxHeight: 584, side: "below" },
  },
  {
    name: "a point has no gap",
    anchor: anchorAt(300, 100, 0, 0),
    popup: { width: 200, height: 100 },
    options: { side: "point" },
    expected: { left: 300, top: 100, maxHeight: 584, side: "below" },
  },
  {
    name: "a submenu on the right",
    anchor: anchorAt(300, 100),
    popup: { width: 200, height: 100 },
    options: { side: "right" },
    expected: { left: 404, top: 100, maxHeight: 584, side: "right" },
  },
  {
    name: "a submenu that would pass the right edge flips left",
    anchor: anchorAt(700, 100),
    popup: { width: 250, height: 100 },
    options: { side: "right" },
    expected: { left: 446, top: 100, maxHeight: 584, side: "left" },
  },
  {
    name: "a submenu with no room on the left stays right, held inside the margin",
    anchor: anchorAt(100, 100, 700),
    popup: { width: 250, height: 100 },
    options: { side: "right" },
    expected: { left: 742, top: 100, maxHeight: 584, side: "right" },
  },
  {
    name: "a submenu near the bottom lines up with the anchor's bottom",
    anchor: anchorAt(300, 500),
    popup: { width: 200, height: 200 },
    options: { side: "right" },
    expected: { left: 404, top: 320, maxHeight: 584, side: "right" },
  },
  {
    name: "a pop-up wider and taller than the viewport starts at the margin and scrolls below",
    anchor: anchorAt(100, 100),
    popup: { width: 1200, height: 900 },
    expected: { left: 8, top: 124, maxHeight: 468, side: "below" },
  },
];

describe("placePopup", () => {
  it.each(cases)("$name", ({ anchor, popup, options, expected }) => {
    expect(placePopup(anchor, popup, viewport, options)).toStrictEqual(expected);
  });
});
