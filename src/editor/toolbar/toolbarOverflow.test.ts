// The toolbar's parts fold in their order until the bar fits, and the bar wraps when even that fails.
import { describe, expect, it } from "vitest";
import { collapseOrder, toolbarOverflow } from "./toolbarOverflow";

// A bar whose content is as wide as its fixed controls plus every part not folded.
const fixed = 200;
const partWidths: Record<string, number> = { labels: 120, formatting: 100, generic: 80 };
const fullWidth = fixed + 120 + 100 + 80;

function fakeBar(clientWidth: number) {
  let collapsed: ReadonlySet<string> = new Set();
  const wrapDuringMeasure: string[] = [];
  const bar = {
    clientWidth,
    style: { flexWrap: "row wrap" },
    get scrollWidth() {
      return fixed + Object.entries(partWidths).reduce((sum, [part, width]) => sum + (collapsed.has(part) ? 0 : width), 0);
    },
  };
  const show = async (next: ReadonlySet<string>) => {
    collapsed = next;
    wrapDuringMeasure.push(bar.style.flexWrap);
  };
  return { bar, show, wrapDuringMeasure };
}

const cases: { width: number; collapsed: string[]; stillOverflowing: boolean }[] = [
  { width: fullWidth, collapsed: [], stillOverflowing: false },
  { width: fullWidth - 1, collapsed: ["labels"], stillOverflowing: false },
  { width: fullWidth - 120, collapsed: ["labels"], stillOverflowing: false },
  { width: fullWidth - 121, collapsed: ["labels", "formatting"], stillOverflowing: false },
  { width: fixed + 80, collapsed: ["labels", "formatting"], stillOverflowing: false },
  { width: fixed + 79, collapsed: ["labels", "formatting", "generic"], stillOverflowing: false },
  { width: fixed, collapsed: ["labels", "formatting", "generic"], stillOverflowing: false },
  { width: fixed - 1, collapsed: ["labels", "formatting", "generic"], stillOverflowing: true },
];

describe("toolbarOverflow", () => {
  it.each(cases)("folds $collapsed in a bar $width wide", async ({ width, collapsed, stillOverflowing }) => {
    const { bar, show, wrapDuringMeasure } = fakeBar(width);
    const result = await toolbarOverflow(bar, collapseOrder, show);
    expect([...result.collapsedGroups]).toStrictEqual(collapsed);
    expect(result.stillOverflowing).toBe(stillOverflowing);
    // Measured on one line from nothing folded; afterwards the bar wraps only when it must.
    expect(wrapDuringMeasure.every((wrap) => wrap === "nowrap")).toBe(true);
    expect(wrapDuringMeasure).toHaveLength(collapsed.length + 1);
    expect(bar.style.flexWrap).toBe(stillOverflowing ? "wrap" : "");
  });

  it("starts again from nothing folded, so a wider bar unfolds", async () => {
    const { bar, show } = fakeBar(fixed);
    await toolbarOverflow(bar, collapseOrder, show);
    bar.clientWidth = fullWidth;
    const result = await toolbarOverflow(bar, collapseOrder, show);
    expect(result.collapsedGroups.size).toBe(0);
  });
});
