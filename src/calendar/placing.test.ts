import { describe, expect, it } from "vitest";
import { note } from "../testing/notes";
import type { CalendarItem } from "./calendarTypes";
import { collectCalendarItems } from "./collectItems";
import { dragMoved, dragPlace } from "./dragging";
import { placeAllEdits, placeEditFromValue, placeFormValue } from "./placing";

function items(content: string): CalendarItem[] {
  return collectCalendarItems([note("Log", null, 0, { content })], new Date(2026, 9, 19, 8), new Map()).items;
}

const emptyDay = "x\n- !when[2026-10-19]\n  - a +tnum[01:00]\n  - b +tnum[00:20]\n  - c +tnum[00:05]";

describe("placing unplaced durations", () => {
  it("places all of an empty day one after another from 09:00", () => {
    const all = items(emptyDay);
    const edits = placeAllEdits(all, all, "2026-10-19", null, 540);
    expect(edits.map(({ edit }) => [edit.date, edit.startMin, edit.endMin])).toEqual([
      ["2026-10-19", 540, 600],
      ["2026-10-19", 600, 620],
      ["2026-10-19", 620, 635],
    ]);
  });

  it("carries past midnight onto the next day", () => {
    const all = items("x\n- !when[2026-10-19]\n  - late !when[22:00-23:30]\n  - a +tnum[00:40]\n  - b +tnum[00:30]");
    const unplaced = all.filter((i) => i.kind === "unplaced");
    expect(placeAllEdits(all, unplaced, "2026-10-19", null, 540).map(({ edit }) => [edit.date, edit.startMin, edit.endMin])).toEqual([
      ["2026-10-19", 1410, 1450],
      ["2026-10-20", 10, 40],
    ]);
  });

  it("offers the next free slot for as long as the duration, at least 15 minutes", () => {
    const empty = items("x\n- !when[2026-10-19]\n  - a +tnum[00:05]");
    expect(placeFormValue(empty, empty[0]!, null, 540)).toBe("2026-10-19T09:00-09:15");
    const busy = items("x\n- !when[2026-10-19]\n  - block !when[10:00-11:40]\n  - a +tnum[00:30]");
    expect(placeFormValue(busy, busy[1]!, null, 540)).toBe("2026-10-19T11:45-12:15");
    expect(placeFormValue(busy, busy[1]!, 800, 540)).toBe("2026-10-19T11:45-12:15");
  });

  it("reads the form's value: a date and a start needed, an end only after the start", () => {
    const cases: [string, ReturnType<typeof placeEditFromValue>][] = [
      ["2026-10-19T09:00-10:00", { kind: "place", date: "2026-10-19", startMin: 540, endMin: 600 }],
      ["2026-10-19T22:00-2026-10-20T01:00", { kind: "place", date: "2026-10-19", startMin: 1320, endMin: 1500 }],
      ["2026-10-19T09:00", { kind: "place", date: "2026-10-19", startMin: 540, endMin: null }],
      ["2026-10-19T09:00-08:00", { kind: "place", date: "2026-10-19", startMin: 540, endMin: null }],
      ["09:00-10:00", null],
      ["2026-10-19", null],
      ["nonsense", null],
    ];
    for (const [value, edit] of cases) expect(placeEditFromValue(value), value).toEqual(edit);
  });
});

describe("dragging on the grid", () => {
  const [block, moment, running] = items("x\n- a !when[2026-10-19T09:00-10:30]\n- b !when[2026-10-19T09:00]\n- c !when[2026-10-19T09:00-]");
  const px = (minute: number) => (minute / 60) * 48;
  it("snaps every place to 15 minutes and keeps what the mode keeps", () => {
    const cases: [Parameters<typeof dragPlace>, ReturnType<typeof dragPlace>][] = [
      [["move", block!, px(607), "2026-10-19", 0], { date: "2026-10-19", startMin: 600, endMin: 690 }],
      [["move", block!, px(627), "2026-10-20", 20], { date: "2026-10-20", startMin: 600, endMin: 690 }],
      [["move", block!, px(-50), "2026-10-19", 0], { date: "2026-10-19", startMin: 0, endMin: 90 }],
      [["move", block!, px(1500), "2026-10-19", 0], { date: "2026-10-19", startMin: 1425, endMin: 1515 }],
      [["move", moment!, px(700), "2026-10-19", 0], { date: "2026-10-19", startMin: 705, endMin: null }],
      [["move", running!, px(700), "2026-10-19", 0], { date: "2026-10-19", startMin: 705, endMin: null }],
      [["resize", block!, px(548), "2026-10-21", 0], { date: "2026-10-19", startMin: 540, endMin: 555 }],
      [["resize", block!, px(2000), "2026-10-19", 0], { date: "2026-10-19", startMin: 540, endMin: 1440 }],
      [["resize", block!, px(712), "2026-10-19", 0], { date: "2026-10-19", startMin: 540, endMin: 705 }],
    ];
    for (const [args, place] of cases) expect(dragPlace(...args), `${args[0]} ${args[2]}`).toEqual(place);
  });

  it("changes nothing when the block lands where it was", () => {
    expect(dragMoved(block!, dragPlace("move", block!, px(545), "2026-10-19", 0))).toBe(false);
    expect(dragMoved(running!, dragPlace("move", running!, px(545), "2026-10-19", 0))).toBe(false);
    expect(dragMoved(block!, dragPlace("move", block!, px(545), "2026-10-20", 0))).toBe(true);
  });
});
