import { describe, expect, it } from "vitest";
import { note } from "../testing/notes";
import type { CalendarItem } from "./calendarTypes";
import { collectCalendarItems } from "./collectItems";
import { dayTotals } from "./dayPlanning";
import { blockBoxes, blockTimeText, dayParts, effectiveEnd, openingScroll } from "./gridGeometry";
import { readWorkday } from "./workday";

const today = "2026-10-19";
function items(lines: string[]): CalendarItem[] {
  return collectCalendarItems([note("Log", null, 0, { content: ["x", ...lines].join("\n") })], new Date(2026, 9, 19, 10), new Map()).items;
}
const week = ["2026-10-19", "2026-10-20", "2026-10-21"];

describe("the time grid", () => {
  it("draws a window past midnight as a head on its day and tails on the days it reaches", () => {
    const all = items(["- Night !when[2026-10-19T22:00-02:00]", "- Trip !when[2026-10-19T23:00-2026-10-21T01:00]", "- Gone !when[2026-10-18T23:00-2026-10-19T01:00]"]);
    const parts = dayParts(all, week, today, 600);
    const seen = (day: string) => parts.get(day)!.map((p) => [p.id.replace(/^[0-9a-f]+/, ""), p.startMin, p.endMin, p.segment]);
    expect(seen("2026-10-19")).toEqual([[":1", 1320, 1440, "head"], [":2", 1380, 1440, "head"], [":3@2026-10-19", 0, 60, "tail"]]);
    expect(seen("2026-10-20")).toEqual([[":1@2026-10-20", 0, 120, "tail"], [":2@2026-10-20", 0, 1440, "tail"]]);
    expect(seen("2026-10-21")).toEqual([[":2@2026-10-21", 0, 60, "tail"]]);
    // The night's four hours count on the day it starts only.
    expect(dayTotals(all.filter((i) => i.date === "2026-10-19")).total).toBe(240 + 1560);
    expect(blockTimeText(all[0]!, effectiveEnd(all[0]!, today, 600))).toBe("22:00\u201302:00 (+1) \u00b7 04:00");
  });

  it("gives each block its box: 48 px an hour, at least 22 px, overlaps side by side", () => {
    const all = items(["- a !when[2026-10-19T09:00-10:00]", "- b !when[2026-10-19T09:30-09:35]", "- c !when[2026-10-19T12:00]", "- d !when[2026-10-19T09:15-]", "- e !when[2026-10-20T09:15-]"]);
    const parts = dayParts(all, week, today, 600);
    const boxes = blockBoxes(parts.get("2026-10-19")!);
    expect([...boxes.values()].map((b) => [b.top, b.height, b.left, b.width, b.moment])).toEqual([
      [432, 48, "calc(0% + 2px)", "calc(33.333333333333336% - 4px)", false],
      [456, 22, "calc(66.66666666666667% + 2px)", "calc(33.333333333333336% - 4px)", false],
      [576, 22, "calc(0% + 2px)", "calc(100% - 4px)", true],
      [444, 36, "calc(33.333333333333336% + 2px)", "calc(33.333333333333336% - 4px)", false],
    ]);
    // A running block on another day runs to midnight.
    expect([...blockBoxes(parts.get("2026-10-20")!).values()].map((b) => b.height)).toEqual([((1440 - 555) / 60) * 48]);
  });

  it("writes each block's time text", () => {
    const cases: [string, string][] = [
      ["- a !when[2026-10-19T09:00-10:30]", "09:00\u201310:30 \u00b7 01:30"],
      ["- a !when[2026-10-19T09:00]", "09:00"],
      ["- a !when[2026-10-19T09:50-]", "09:50\u2013 \u00b7 00:15"],
      ["- a !when[2026-10-19T09:00-]", "09:00\u2013 \u00b7 01:00"],
      ["- a !when[2026-10-19T22:00-00:00]", "22:00\u201324:00 \u00b7 02:00"],
      ["- a !when[2026-10-19T22:00-2026-10-21T00:00]", "22:00\u201324:00 (+1) \u00b7 26:00"],
      ["- a !when[2026-10-19T09:00-10:00] +tnum[00:20]", "09:00\u201310:00 \u00b7 00:20"],
    ];
    for (const [line, text] of cases) {
      const [item] = items([line]);
      expect(blockTimeText(item!, effectiveEnd(item!, today, 600)), line).toBe(text);
    }
  });

  it("opens two hours before the working day and shades the hours outside it", () => {
    const cases: [string, string, number, [number, number][]][] = [
      ["09:00", "18:00", 336, [[0, 540], [1080, 1440]]],
      ["01:00", "18:00", 0, [[0, 60], [1080, 1440]]],
      ["18:00", "09:00", 768, []],
      ["9:00", "18:00", 336, [[0, 540], [1080, 1440]]],
      ["24:00", "25:00", 336, [[0, 540], [1080, 1440]]],
    ];
    for (const [start, end, scroll, shaded] of cases) {
      const workday = readWorkday(start, end);
      expect([openingScroll(workday.start), workday.offHours], `${start}-${end}`).toEqual([scroll, shaded]);
    }
  });
});
