import { describe, expect, it } from "vitest";
import { note } from "../testing/notes";
import type { CalendarItem } from "./calendarTypes";
import { collectCalendarItems } from "./collectItems";

const now = new Date(2026, 9, 19, 12, 0);
const log = [
  "# Log",
  "",
  "- !when[2026-10-19] =tsum[00:00]",
  "  - Fix the **rounding** !when[10:02-11:40]",
  "  - Call +tnum[00:45]",
  "- Later +tnum[00:10]",
].join("\n");

function read(content: string, fields: Parameters<typeof note>[3] = {}, tagNames = new Map<string, string>()) {
  return collectCalendarItems([note("Journal", null, 0, { content, ...fields })], now, tagNames);
}

function only(content: string): CalendarItem {
  const { items } = read(content);
  expect(items).toHaveLength(1);
  return items[0]!;
}

describe("collectCalendarItems", () => {
  it("dates the lines under a bare day item and gives the day item none of its own", () => {
    const { items } = read(log);
    expect(items.map((i) => [i.line, i.kind, i.date, i.startMin, i.endMin, i.minutes, i.title, i.dayAbove])).toEqual([
      [3, "event", "2026-10-19", 602, 700, 98, "Fix the rounding", "2026-10-19"],
      [4, "unplaced", "2026-10-19", null, null, 45, "Call", "2026-10-19"],
    ]);
    // The last line sits beside the day item, not under it: nothing dates it.
    expect(items[0]!.whenRaw).toBe("10:02-11:40");
    expect(items[0]!.matchText).toBe("10:02\u201311:40");
  });

  it("gives each kind of line its kind, title and all-day state", () => {
    const cases: [string, Partial<CalendarItem>][] = [
      ["x\n## Monday !when[2026-10-19]", { kind: "allday", title: "Monday", allDay: true }],
      ["x\nSome paragraph !when[2026-10-19]", { kind: "event", title: "Some paragraph", allDay: true }],
      ["First line !when[2026-10-19]", { kind: "allday", title: "Journal" }],
      ["x\n- Work !when[2026-10-19T09:00-]", { kind: "running", minutes: 0, endMin: null }],
      ["x\n- [ ] Renew !when[2026-10-19T09:00]", { kind: "task", checklist: true, startMin: 540 }],
      ["x\n- Client @kelto[title=Acme|id=4] !when[2026-10-19T09:00-09:30]", { kind: "billing", title: "Client Acme", minutes: 30 }],
      ["x\n- Deep #tag[ops] @rel[id=1|title=Plan] !when[2026-10-19T09:00-09:30] +tnum[00:05]", { title: "Deep #ops Plan", minutes: 5, tags: ["ops"] }],
      ["x\n- Night !when[2026-10-19T22:00-02:00]", { startMin: 1320, endMin: 1560, minutes: 240 }],
      ["x\n- Trip !when[2026-10-19T22:00-2026-10-21T01:00]", { endMin: 2940, minutes: 1620 }],
      ["x\n1. [x] Ordered \\[x] !when\\[2026-10-19T08:00-08:30] !status[done]", { kind: "task", done: true, closed: true }],
      ["x\n- [ ] Waits !status[deferred] !when[2026-10-19]", { done: false, closed: true }],
      ["x\n### Head !when[x]\n- under it !when[2026-10-19]", { title: "under it", dayAbove: null }],
    ];
    for (const [content, expected] of cases) {
      expect(only(content), content).toMatchObject(expected);
    }
  });

  it("skips fenced lines, undated time-only lines and unreadable values", () => {
    const content = ["# T", "```", "- !when[2026-10-19T09:00]", "```", "- 09:00 alone !when[09:00]", "- bad !when[2026-02-30]", "- +tnum[00:30] no day"].join("\n");
    expect(read(content).items).toEqual([]);
  });

  it("takes the date from the nearest dated list item, then from headings", () => {
    const content = [
      "# Week",
      "## Tuesday !when[2026-10-20]",
      "- call !when[09:00-09:30]",
      "- !when[2026-10-21]",
      "  - standup !when[10:00-10:15]",
      "  - Project",
      "    - deep !when[11:00-12:00]",
      "Paragraph",
      "- back under the heading !when[13:00]",
      "### Notes",
      "- still Tuesday +tnum[00:20]",
      "## Other",
      "- no day !when[14:00]",
    ].join("\n");
    expect(read(content).items.map((i) => [i.title, i.date])).toEqual([
      ["Tuesday", "2026-10-20"],
      ["call", "2026-10-20"],
      ["standup", "2026-10-21"],
      ["deep", "2026-10-21"],
      ["back under the heading", "2026-10-20"],
      ["still Tuesday", "2026-10-20"],
    ]);
  });

  it("makes deadlines into due tasks and month deadlines, and ignores years", () => {
    const content = "x\n- [ ] Pay !deadline[2026-10-19] !deadline[2026-10] !deadline[2026]\n- Send !deadline[ 2026-10-19T17:30 ]";
    const { items, monthDue } = read(content);
    expect(items.map((i) => [i.id.endsWith(":due"), i.date, i.startMin, i.allDay, i.kind, i.due])).toEqual([
      [true, "2026-10-19", null, true, "task", true],
      [true, "2026-10-19", 1050, false, "task", true],
    ]);
    expect(monthDue).toMatchObject([{ month: "2026-10", title: "Pay", done: false, line: 1 }]);
  });

  it("marks open tasks overdue once their time has passed, never closed ones", () => {
    const cases: [string, boolean][] = [
      ["- [ ] a !when[2026-10-19T09:00]", true],
      ["- [ ] a !when[2026-10-19T13:00]", false],
      ["- [ ] a !when[2026-10-19T11:00-12:30]", false],
      ["- [ ] a !when[2026-10-18]", true],
      ["- [ ] a !when[2026-10-19]", false],
      ["- [x] a !when[2026-10-19T09:00]", false],
      ["- [ ] a !status[in-progress] !when[2026-10-19T09:00]", false],
      ["- a !when[2026-10-19T09:00]", false],
      ["- a !deadline[2026-10-18]", true],
      ["- a !deadline[2026-10-19]", false],
      ["- a !deadline[2026-10-19T11:59]", true],
      ["- a !status[done] !deadline[2026-10-18]", false],
    ];
    for (const [line, overdue] of cases) {
      expect(only(`x\n${line}`).overdue, line).toBe(overdue);
    }
  });

  it("counts earlier entries of the note with the same match text", () => {
    const { items } = read("x\n- !when[2026-10-19]\n  - a !when[09:00]\n  - b !when[09:00]\n- c !when[2026-10-19T09:00]");
    expect(items.map((i) => [i.matchText, i.occurrence])).toEqual([
      ["09:00", 0],
      ["09:00", 1],
      ["19.10.2026 09:00", 0],
    ]);
  });

  it("gives the path through the ancestors and the line's tags before the note's", () => {
    const notes = [note("Root", null, 0), note("Mid", "Root", 0), note("Leaf", "Mid", 0, { content: "x\n- a #tag[OPS] #tag[work] !when[2026-10-19]", tags: ["t1", "t2"] })];
    const { items } = collectCalendarItems(notes, now, new Map([["t1", "ops"], ["t2", "home"]]));
    expect(items[0]).toMatchObject({ path: "Root \u203a Mid \u203a Leaf", tags: ["OPS", "work", "home"], source: "vault" });
  });
});
