import { getISOWeek } from "date-fns";
import { describe, expect, it } from "vitest";
import { dayText } from "../syntax";
import { monthCells, rangeLabel, shownDays, stepAnchor, weekNumber } from "./periods";

const week = (n: number) => `Week ${n}`;

describe("periods", () => {
  it("numbers every week of 1990 to 2040 as date-fns does", () => {
    for (let at = new Date(1990, 0, 1); at.getFullYear() <= 2040; at.setDate(at.getDate() + 3)) {
      const date = dayText(at);
      if (weekNumber(date) !== getISOWeek(at)) expect(weekNumber(date), date).toBe(getISOWeek(at));
    }
  });

  it("labels a day, a week and a month", () => {
    const cases: [Parameters<typeof rangeLabel>[0], string, string, string][] = [
      ["week", "2026-10-01", "en", "28 September \u2013 4 October 2026 \u00b7 Week 40"],
      ["week", "2026-10-19", "en", "19 \u2013 25 October 2026 \u00b7 Week 43"],
      ["week", "2026-12-30", "en", "28 December \u2013 3 January 2027 \u00b7 Week 53"],
      ["day", "2026-10-19", "en", "Monday, 19.10.2026"],
      ["month", "2026-10-19", "en", "October 2026"],
      ["day", "2026-10-19", "ru", "понедельник, 19.10.2026"],
    ];
    for (const [scope, anchor, locale, label] of cases) expect(rangeLabel(scope, anchor, locale, week), `${scope} ${anchor}`).toBe(label);
  });

  it("steps the anchor and shows Monday-first weeks and 35 or 42 month cells", () => {
    expect(shownDays("week", "2026-10-25")).toEqual(["2026-10-19", "2026-10-20", "2026-10-21", "2026-10-22", "2026-10-23", "2026-10-24", "2026-10-25"]);
    expect(shownDays("day", "2026-10-25")).toEqual(["2026-10-25"]);
    expect([stepAnchor("day", "2026-10-31", 1), stepAnchor("week", "2026-10-31", -1), stepAnchor("month", "2026-10-31", 1), stepAnchor("month", "2026-01-15", -1)]).toEqual([
      "2026-11-01",
      "2026-10-24",
      "2026-11-01",
      "2025-12-01",
    ]);
    const today = new Date(2026, 9, 19);
    expect([monthCells("2026-10-05", today).length, monthCells("2026-02-05", today).length, monthCells("2026-08-05", today).length]).toEqual([35, 28 + 7, 42]);
    expect(monthCells("2026-10-05", today)[0]!.date).toBe("2026-09-28");
  });
});
