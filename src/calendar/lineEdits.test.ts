import { describe, expect, it } from "vitest";
import { note } from "../testing/notes";
import { buildWhen } from "./buildWhen";
import type { CalendarEdit, CalendarItem } from "./calendarTypes";
import { collectCalendarItems } from "./collectItems";
import { applyCalendarEdit } from "./lineEdits";

const log = ["# Log", "", "- !when[2026-10-19] =tsum[00:00]", "  - Fix the rounding !when[10:02-11:40]", "  - Call +tnum[00:45]"].join("\n");

function itemAt(content: string, line: number): CalendarItem {
  const { items } = collectCalendarItems([note("Journal", null, 0, { content })], new Date(2026, 9, 19, 12), new Map());
  const item = items.find((i) => i.line === line && !i.due);
  if (!item) throw new Error(`no item on line ${line}`);
  return item;
}

// The edited line alone, or null when the edit writes nothing.
function editedLine(content: string, line: number, edit: CalendarEdit): string | null {
  const text = applyCalendarEdit(content, itemAt(content, line), edit);
  return text === null ? null : text.split("\n")[line]!;
}

describe("buildWhen", () => {
  it("writes every shape, spilling an end past midnight into its date", () => {
    const cases: [Parameters<typeof buildWhen>, string][] = [
      [["2026-10-19", 1320, 1560, false, false], "2026-10-19T22:00-2026-10-20T02:00"],
      [["2026-10-19", 1320, 1560, false, true], "2026-10-19T22:00-2026-10-20T02:00"],
      [["2026-10-19", 630, 728, false, true], "10:30-12:08"],
      [["2026-10-19", 630, null, true, true], "10:30-"],
      [["2026-10-19", 630, null, false, true], "10:30"],
      [["2026-10-19", 630, null, true, false], "2026-10-19T10:30-"],
      [["2026-10-19", 630, null, false, false], "2026-10-19T10:30"],
      [["2026-10-19", 840, 938, false, false], "2026-10-19T14:00-15:38"],
      [["2026-12-31", 1380, 1440, false, false], "2026-12-31T23:00-2027-01-01T00:00"],
      [["2026-10-19", 60, 3000, false, false], "2026-10-19T01:00-2026-10-21T02:00"],
    ];
    for (const [args, text] of cases) expect(buildWhen(...args), text).toBe(text);
  });
});

describe("applyCalendarEdit", () => {
  it("places an unplaced duration and recomputes the day's total", () => {
    const text = applyCalendarEdit(log, itemAt(log, 4), { kind: "place", date: "2026-10-19", startMin: 705 });
    expect(text!.split("\n").slice(2)).toEqual(["- !when[2026-10-19] =tsum[02:23]", "  - Fix the rounding !when[10:02-11:40]", "  - Call !when[11:45-12:30]"]);
  });

  it("rewrites the line of each edit kind", () => {
    const at = (d: number, h: number, m: number) => new Date(2026, 9, d, h, m);
    const cases: [string, number, CalendarEdit, string][] = [
      [log, 3, { kind: "move", date: "2026-10-20", startMin: 840, endMin: 938, open: false }, "  - Fix the rounding !when[2026-10-20T14:00-15:38]"],
      [log, 3, { kind: "move", date: "2026-10-19", startMin: 630, endMin: 728, open: false }, "  - Fix the rounding !when[10:30-12:08]"],
      [log, 3, { kind: "move", date: "2026-10-19", startMin: 1380, endMin: 1478, open: false }, "  - Fix the rounding !when[2026-10-19T23:00-2026-10-20T00:38]"],
      ["x\n- Work !when[2026-10-19T09:00-]", 1, { kind: "stop", at: at(19, 10, 30) }, "- Work !when[2026-10-19T09:00-10:30]"],
      ["x\n- Work !when[2026-10-19T09:00-]", 1, { kind: "stop", at: at(20, 1, 15) }, "- Work !when[2026-10-19T09:00-2026-10-20T01:15]"],
      ["x\n- Work !when[2026-10-19T09:00-]", 1, { kind: "stop", at: at(19, 8, 0) }, "- Work !when[2026-10-19T09:00-09:00]"],
      ["x\n- !when[2026-10-19]\n  - Work !when[09:00-]", 2, { kind: "stop", at: at(19, 10, 30) }, "  - Work !when[09:00-10:30]"],
      ["x\n- !when[2026-10-19]\n  - Work !when[09:00-]", 2, { kind: "stop", at: at(20, 0, 30) }, "  - Work !when[2026-10-19T09:00-2026-10-20T00:30]"],
      [log, 3, { kind: "setWhen", value: "2026-10-19T08:00-09:00" }, "  - Fix the rounding !when[08:00-09:00]"],
      [log, 3, { kind: "setWhen", value: "2026-10-20T08:00-09:00" }, "  - Fix the rounding !when[2026-10-20T08:00-09:00]"],
      [log, 3, { kind: "setWhen", value: "2026-10-19" }, "  - Fix the rounding !when[2026-10-19]"],
      [log, 3, { kind: "removeWhen" }, "  - Fix the rounding"],
      ["x\n- [ ]   !when[2026-10-19T09:00]   Renew", 1, { kind: "removeWhen" }, "- [ ] Renew"],
      [log, 3, { kind: "unplace" }, "  - Fix the rounding +tnum[01:38]"],
      ["x\n- !when[2026-10-19]\n  - Fix !when[10:00-11:00] +tnum[00:20]", 2, { kind: "unplace" }, "  - Fix +tnum[00:20]"],
      ["x\n- [ ] Renew !status[deferred] !when[2026-10-19]", 1, { kind: "done", done: true }, "- [x] Renew !when[2026-10-19]"],
      ["x\n- [x] Renew !status[done] !status[failed] !when[2026-10-19]", 1, { kind: "done", done: false }, "- [ ] Renew !status[failed] !when[2026-10-19]"],
      ["x\n* \\[X] Renew !when\\[2026-10-19]", 1, { kind: "done", done: false }, "* [ ] Renew !when\\[2026-10-19]"],
      ["x\n- !when[2026-10-19]\n  - Two  +tnum[00:30] and +tnum[00:15]  ", 2, { kind: "place", date: "2026-10-20", startMin: 540 }, "  - Two !when[2026-10-20T09:00-09:45] and"],
    ];
    for (const [content, line, edit, expected] of cases) {
      expect(editedLine(content, line, edit), `${edit.kind} ${content}`).toBe(expected);
    }
  });

  it("answers null when the line no longer fits the edit", () => {
    const fix = itemAt(log, 3);
    const call = itemAt(log, 4);
    const cases: [string, CalendarItem, CalendarEdit][] = [
      [log.split("\n").slice(0, 3).join("\n"), fix, { kind: "removeWhen" }],
      [log.replace("10:02-11:40", "10:05-11:40"), fix, { kind: "move", date: "2026-10-19", startMin: 600, endMin: 700, open: false }],
      [log.replace("!when[10:02-11:40]", ""), fix, { kind: "unplace" }],
      [log, fix, { kind: "stop", at: new Date() }],
      [log, fix, { kind: "done", done: true }],
      [log.replace("+tnum[00:45]", "!when[09:00-09:45]"), call, { kind: "place", date: "2026-10-19", startMin: 600 }],
      [log.replace("+tnum[00:45]", ""), call, { kind: "place", date: "2026-10-19", startMin: 600 }],
    ];
    for (const [content, item, edit] of cases) expect(applyCalendarEdit(content, item, edit), edit.kind).toBeNull();
  });
});
