import { addDays, getISOWeek, getISOWeekYear, getISOWeeksInYear, startOfISOWeek } from "date-fns";
import { describe, expect, it } from "vitest";
import { dayText, daysBetween, isCalendarDate, isoWeekMonday, isoWeekOf } from "./dates";

describe("ISO weeks", () => {
  it("agrees with date-fns on every day from 1900 to 2100", () => {
    const mismatches: string[] = [];
    for (let day = new Date(1900, 0, 1); day.getFullYear() <= 2100; day = addDays(day, 1)) {
      const ours = isoWeekOf(day);
      if (ours.isoYear !== getISOWeekYear(day) || ours.week !== getISOWeek(day)) mismatches.push(dayText(day));
    }
    expect(mismatches).toEqual([]);
  });

  it("finds the Monday of every ISO week from 1900 to 2100 as date-fns does", () => {
    const mismatches: string[] = [];
    for (let year = 1900; year <= 2100; year++) {
      const weeks = getISOWeeksInYear(new Date(year, 5, 1));
      for (let week = 1; week <= weeks; week++) {
        const monday = isoWeekMonday(year, week);
        const expected = startOfISOWeek(addDays(monday, 3));
        if (dayText(monday) !== dayText(expected) || monday.getHours() !== 0 || isoWeekOf(monday).week !== week) {
          mismatches.push(`${year}-W${week}`);
        }
      }
    }
    expect(mismatches).toEqual([]);
  });
});

describe("calendar dates", () => {
  it("takes only dates that write back to the same text", () => {
    const cases: [string, boolean][] = [
      ["2026-10-19", true],
      ["2024-02-29", true],
      ["2023-02-29", false],
      ["2026-02-30", false],
      ["2026-13-01", false],
      ["2026-00-10", false],
      ["0001-01-01", true],
      ["2026-1-19", false],
    ];
    for (const [text, valid] of cases) expect(isCalendarDate(text), text).toBe(valid);
  });

  it("counts whole days between midnights in UTC", () => {
    expect(daysBetween("2026-03-28", "2026-03-30")).toBe(2);
    expect(daysBetween("2026-10-24", "2026-10-26")).toBe(2);
    expect(daysBetween("2024-12-31", "2024-01-01")).toBe(-365);
  });
});
