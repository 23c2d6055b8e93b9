import { afterEach, describe, expect, it, vi } from "vitest";
import { cases } from "./cases/noteSyntaxCases";
import { addDays, computedWindow, formatWhen, formatWhenLabel, momentText, parseWhen, runningMinutes, windowLength } from "./when";

afterEach(() => vi.unstubAllEnvs());

describe("when values", () => {
  it("read exactly the eight shapes with real calendar dates", () => {
    for (const c of cases.when) expect(parseWhen(c.payload), c.payload).toEqual(c.value);
  });

  it("are trimmed first only for readers that ask", () => {
    for (const c of cases.when) {
      expect(parseWhen(c.payload, { trim: true }), c.payload).toEqual(c.trimmed ?? c.value);
    }
  });

  it("write each shape back to the payload it was read from", () => {
    for (const c of cases.when) if (c.value) expect(formatWhen(c.value)).toBe(c.payload);
  });

  it("give closed windows their length in minutes and others none", () => {
    for (const c of cases.when) if (c.value) expect(windowLength(c.value), c.payload).toBe(c.length ?? null);
  });

  it("write a computed window without its date only on its day item's date and before midnight", () => {
    const at = (date: string, time: string) => ({ date, time });
    const cases: [ReturnType<typeof at>, ReturnType<typeof at>, string | null, string][] = [
      [at("2026-10-19", "09:00"), at("2026-10-19", "10:30"), "2026-10-19", "09:00-10:30"],
      [at("2026-10-19", "09:00"), at("2026-10-19", "10:30"), "2026-10-18", "2026-10-19T09:00-10:30"],
      [at("2026-10-19", "09:00"), at("2026-10-19", "10:30"), null, "2026-10-19T09:00-10:30"],
      [at("2026-10-19", "23:00"), at("2026-10-20", "01:00"), "2026-10-19", "2026-10-19T23:00-2026-10-20T01:00"],
    ];
    for (const [start, end, day, text] of cases) {
      const value = computedWindow(start, end, day);
      expect(formatWhen(value)).toBe(text);
      expect(parseWhen(text)).toEqual(value);
    }
  });

  it("are shown with DD.MM.YYYY dates and an en dash between start and end", () => {
    const labels: [string, string][] = [
      ["2026-10-19", "19.10.2026"],
      ["2026-10-19T14:30", "19.10.2026 14:30"],
      ["14:30", "14:30"],
      ["2026-10-20T10:00-10:30", "20.10.2026 10:00\u201310:30"],
      ["10:02-11:40", "10:02\u201311:40"],
      ["2026-10-20T09:00-", "20.10.2026 09:00\u2013"],
      ["09:00-", "09:00\u2013"],
      ["2026-10-19T22:00-2026-10-20T02:00", "19.10.2026 22:00\u201320.10.2026 02:00"],
    ];
    for (const [payload, label] of labels) expect(formatWhenLabel(parseWhen(payload)!), payload).toBe(label);
  });

  it("count the whole minutes an open window has run, from today when it has no date", () => {
    const now = new Date(2026, 9, 19, 9, 15, 59);
    const running: [string, number | null][] = [
      ["2026-10-19T09:00-", 15],
      ["09:00-", 15],
      ["2026-10-18T09:00-", 1455],
      ["2026-10-20T09:00-", 0],
      ["2026-10-19T09:00-10:00", null],
      ["2026-10-19T09:00", null],
      ["2026-10-19", null],
    ];
    for (const [payload, minutes] of running) expect(runningMinutes(parseWhen(payload)!, now), payload).toBe(minutes);
  });

  it("step calendar days across month and year ends", () => {
    const at = new Date(2026, 11, 31, 23, 30);
    expect([addDays(at, 0), addDays(at, 1), addDays(at, -1), addDays(new Date(2024, 1, 28), 1)]).toStrictEqual([
      "2026-12-31", "2027-01-01", "2026-12-30", "2024-02-29",
    ]);
  });

  // Node reads TZ afresh whenever it is assigned, so both zones are seen in one run.
  for (const zone of ["UTC", "Europe/Berlin", "America/Sao_Paulo"]) {
    it(`count a window across a clock change by calendar days, in ${zone}`, () => {
      vi.stubEnv("TZ", zone);
      expect(windowLength(parseWhen("2026-03-28T23:00-2026-03-30T01:00")!)).toBe(1560);
      expect(parseWhen("2026-10-25")).not.toBeNull();
      expect(momentText(new Date(2026, 9, 19, 9, 5))).toBe("2026-10-19T09:05");
    });
  }
});
