import { describe, expect, it } from "vitest";
import { filterFromIds, filterToIds, readViewState, type CalendarViewState } from "./viewState";

const today = "2026-10-19";
const defaults: CalendarViewState = {
  scope: "week",
  toggles: { timed: true, tasks: true, overdue: true, allday: true },
  branch: "vault",
  anchor: today,
  tags: { include: [], exclude: [], mode: "any" },
};

describe("readViewState", () => {
  it("falls back to the default of each broken field and keeps the others", () => {
    const cases: [string | null, Partial<CalendarViewState>][] = [
      [null, {}],
      ["not json", {}],
      ["[1,2]", {}],
      ['"week"', {}],
      ['{"scope":"month"}', { scope: "month" }],
      ['{"scope":"year"}', {}],
      ['{"toggles":{"timed":false,"tasks":"no","overdue":0,"allday":false}}', { toggles: { timed: false, tasks: true, overdue: true, allday: false } }],
      ['{"toggles":[false]}', {}],
      ['{"branch":"branch"}', { branch: "branch" }],
      ['{"branch":true}', {}],
      ['{"anchor":"2026-02-28"}', { anchor: "2026-02-28" }],
      ['{"anchor":"2026-02-30"}', {}],
      ['{"anchor":"2026-2-3"}', {}],
      ['{"tags":{"include":["a","",3,"b"],"exclude":"c","mode":"all"}}', { tags: { include: ["a", "b"], exclude: [], mode: "all" } }],
      ['{"tags":{"mode":"ALL"}}', {}],
      ['{"scope":"day","anchor":5,"branch":"vault","tags":null}', { scope: "day" }],
    ];
    for (const [text, fields] of cases) expect(readViewState(text, today), String(text)).toEqual({ ...defaults, ...fields });
  });
});

describe("the stored tag filter", () => {
  const tags = [
    { id: "t1", name: "Acme" },
    { id: "t2", name: "private" },
  ];
  it("keeps vault tags by id only, and reads them back by their current names", () => {
    const stored = filterToIds({ include: ["acme", "onlyOnALine"], exclude: ["Private"], mode: "all" }, tags);
    expect(stored).toEqual({ include: ["t1"], exclude: ["t2"], mode: "all" });
    expect(JSON.stringify(stored)).not.toMatch(/acme|private/i);
    const renamed = [{ id: "t1", name: "Acme Ltd" }];
    expect(filterFromIds(stored, renamed)).toEqual({ include: ["Acme Ltd"], exclude: [], mode: "all" });
  });
});
