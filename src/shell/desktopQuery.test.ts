// The layout a page gets from its width in page pixels, the setting, and what its docked panels need.
import { describe, expect, it } from "vitest";
import { layoutFor, type Layout } from "./desktopQuery";

describe("layoutFor", () => {
  // An 800 px window: 800 page pixels at 100 %, 533 at 150 %, 1067 at 75 %.
  it.each<[string, number, Layout, number, Layout]>([
    ["a wide page follows the docked setting", 800, "docked", 224, "docked"],
    ["a wide page follows the focused setting", 1400, "focused", 0, "focused"],
    ["a page below 768 page pixels is focused whatever the setting", 767, "docked", 0, "focused"],
    ["an 800 px window at 150 % is focused: the zoom leaves 533 page pixels", 800 / 1.5, "docked", 0, "focused"],
    ["an 800 px window at 75 % stays docked", 800 / 0.75, "docked", 224, "docked"],
    ["the tree and one side panel at their narrowest leave the editor a readable width", 800, "docked", 224 + 324, "docked"],
    ["two side panels would leave the editor under a readable width", 800, "docked", 224 + 324 + 284, "focused"],
    ["the same two fit a wider window", 1400, "docked", 224 + 324 + 284, "docked"],
    ["exactly the readable width stays docked", 1000, "docked", 760, "docked"],
    ["one pixel less is focused", 1000, "docked", 761, "focused"],
  ])("%s", (_, pageWidth, setting, needs, expected) => {
    expect(layoutFor(pageWidth, setting, needs)).toBe(expected);
  });
});
