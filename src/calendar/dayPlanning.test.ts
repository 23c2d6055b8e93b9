import { describe, expect, it } from "vitest";
import type { CalendarItem, CalendarKind, TagFilter } from "./calendarTypes";
import { dayTotals, layoutOverlaps, nextFreeSlot, tagFilterMatches } from "./dayPlanning";

type Block = Pick<CalendarItem, "date" | "startMin" | "endMin" | "allDay" | "kind">;
const block = (date: string, startMin: number | null, endMin: number | null, kind: CalendarKind = "event", allDay = false): Block => ({ date, startMin, endMin, kind, allDay });

describe("nextFreeSlot", () => {
  const day = "2026-10-19";
  it("starts after the latest end, rounded up to 15 minutes", () => {
    const cases: [string, Block[], number | null, number][] = [
      ["an empty day starts the working day", [], null, 540],
      ["ends at 11:40", [block(day, 600, 700), block(day, 540, 600)], null, 705],
      ["a moment counts at its start", [block(day, 800, null)], null, 810],
      ["all-day and unplaced entries do not count", [block(day, null, null, "allday", true), block(day, 600, null, "event", true), block(day, null, null, "unplaced")], null, 540],
      ["a running window ends now", [block(day, 540, null, "running")], 622, 630],
      ["a running window never before its start", [block(day, 540, null, "running")], 300, 540],
      ["a running window without now runs to midnight", [block(day, 540, null, "running")], null, 1440],
      ["yesterday's window into today", [block("2026-10-18", 1320, 1530)], null, 90],
      ["yesterday's window ending at midnight", [block("2026-10-18", 1320, 1440), block("2026-10-18", 600, 700)], null, 540],
      ["later days are skipped", [block("2026-10-20", 600, 700)], null, 540],
      ["a window past midnight", [block(day, 1320, 1530)], null, 1530],
    ];
    for (const [why, items, nowMin, slot] of cases) expect(nextFreeSlot(items, day, nowMin), why).toBe(slot);
    expect(nextFreeSlot([], day, null, 480)).toBe(480);
  });
});

describe("layoutOverlaps", () => {
  it("gives each block the lowest free column and its cluster's column count", () => {
    const cases: [string, [number | null, number | null][], [number, number][]][] = [
      ["the chain of three", [[540, 600], [570, 630], [600, 660]], [[0, 2], [1, 2], [0, 2]]],
      ["touching blocks do not overlap", [[540, 600], [600, 660]], [[0, 1], [0, 1]]],
      ["moments count as 30 minutes", [[540, null], [560, null], [570, null]], [[0, 2], [1, 2], [0, 2]]],
      ["short blocks count as 30 minutes", [[540, 545], [560, 600]], [[0, 2], [1, 2]]],
      ["sorted by start, two clusters", [[700, 800], [540, 600], [550, 560], [720, 730], [740, 750]], [[0, 3], [0, 2], [1, 2], [1, 3], [2, 3]]],
      ["three at once", [[540, 600], [540, 600], [540, 600]], [[0, 3], [1, 3], [2, 3]]],
    ];
    for (const [why, spans, expected] of cases) {
      const items = spans.map(([startMin, endMin]) => ({ startMin, endMin }));
      const placed = layoutOverlaps(items);
      expect(items.map((item) => { const p = placed.get(item)!; return [p.column, p.columns]; }), why).toEqual(expected);
    }
    expect(layoutOverlaps([{ startMin: null, endMin: null }]).size).toBe(0);
  });
});

describe("dayTotals", () => {
  it("adds every entry's minutes and the unplaced ones apart", () => {
    const items = [{ minutes: 98, kind: "event" }, { minutes: 45, kind: "unplaced" }, { minutes: 0, kind: "running" }, { minutes: 240, kind: "task" }] as const;
    expect(dayTotals(items)).toEqual({ total: 383, unplaced: 45 });
  });
});

describe("tagFilterMatches", () => {
  it("excludes first, then needs any or all included names, without case", () => {
    const f = (include: string[], exclude: string[], mode: TagFilter["mode"] = "any"): TagFilter => ({ include, exclude, mode });
    const cases: [string[], TagFilter, boolean][] = [
      [["Acme", "private"], f(["acme"], ["Private"]), false],
      [["Acme"], f(["acme"], ["private"]), true],
      [[], f([], []), true],
      [["x"], f([], ["y"]), true],
      [["Acme"], f(["acme", "ops"], [], "all"), false],
      [["OPS", "acme"], f(["acme", "ops"], [], "all"), true],
      [["ops"], f(["acme", "ops"], []), true],
      [[], f(["acme"], []), false],
    ];
    for (const [tags, filter, passes] of cases) expect(tagFilterMatches(tags, filter), JSON.stringify([tags, filter])).toBe(passes);
  });
});
