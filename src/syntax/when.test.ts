import { afterEach, describe, expect, it, vi } from "vitest";
import { cases } from "./cases/noteSyntaxCases";
import { computedWindow, formatWhen, momentText, parseWhen, windowLength } from "./when";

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
