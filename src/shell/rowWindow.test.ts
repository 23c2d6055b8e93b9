import { describe, expect, it } from "vitest";
import { rowWindow } from "./rowWindow";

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
});
