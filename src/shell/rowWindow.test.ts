import { describe, expect, it } from "vitest";
import { rowWindow, scrollToShow } from "./rowWindow";

describe("the window of drawn rows", () => {
  it.each([
    ["the top of a long list", 10_000, 0, 400, [0, 40]],
    ["scrolled down", 10_000, 2_000, 400, [80, 140]],
    ["the bottom", 10_000, 240_000 - 400, 400, [9_960, 10_000]],
    ["a list shorter than the view", 5, 0, 400, [0, 5]],
    ["a view scrolled past a list that shrank", 5, 9_000, 400, [0, 5]],
  ])("covers the view and a margin each side: %s", (_, count, top, height, [start, end]) => {
    expect(rowWindow(count, top, height, 20)).toStrictEqual({ start, end });
  });

  it.each([
    ["in sight", 5, 0, 0],
    ["below, as ArrowDown reaches it", 15, 0, 16 * 24 - 360],
    ["far below, as ArrowUp wraps to the last", 4_999, 0, 5_000 * 24 - 360],
    ["above, as ArrowDown wraps to the first", 0, 4_000, 0],
    ["half under the top edge", 10, 250, 240],
  ])("scrolls the least that shows a row whole: %s", (_, index, top, to) => {
    expect(scrollToShow(index, top, 360, 24)).toBe(to);
    const { start, end } = rowWindow(5_000, to, 360, 24);
    expect(index).toBeGreaterThanOrEqual(start);
    expect(index).toBeLessThan(end);
  });
});
