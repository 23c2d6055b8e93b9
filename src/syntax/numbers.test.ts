import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { caseNumber, cases } from "./cases/noteSyntaxCases";
import {
  DURATION_PATTERN,
  NUMBER_PATTERN,
  formatDuration,
  formatDurationLabel,
  formatNumber,
  hoursToMinutes,
  minutesToHours,
  parseDuration,
  parseDurationEntry,
  parseNumber,
  parseTypedDuration,
  tidyNumber,
} from "./numbers";

describe("numbers", () => {
  it("reads only the stored number grammar", () => {
    for (const [text, value] of cases.numbers.read) expect(parseNumber(text), text).toBe(value === null ? null : value);
  });

  it("writes the shortest round-trip digits, expanded where JavaScript would use an exponent", () => {
    for (const [value, text] of cases.numbers.write) expect(formatNumber(caseNumber(value)), String(value)).toBe(text);
  });

  it("round trips every finite double, the exponent ranges included", () => {
    const anyDouble = fc.double({ noNaN: true, noDefaultInfinity: true });
    const nearExponent = fc.oneof(
      fc.double({ min: 1e20, max: 1e23, noNaN: true }),
      fc.double({ min: 1e-8, max: 2e-6, noNaN: true }),
      fc.double({ min: 1e300, max: Number.MAX_VALUE, noNaN: true }),
      fc.double({ min: Number.MIN_VALUE, max: 1e-300, noNaN: true }),
    );
    fc.assert(
      fc.property(fc.oneof(anyDouble, nearExponent, nearExponent.map((x) => -x)), (value) => {
        const text = formatNumber(value);
        expect(text).toMatch(NUMBER_PATTERN);
        // -0 is written "0".
        expect(parseNumber(text)).toBe(value === 0 ? 0 : value);
      }),
      { numRuns: 5000 },
    );
  });
});

describe("durations", () => {
  it("reads hours and minutes as whole minutes, hours never rolling over", () => {
    for (const [text, minutes] of cases.durations.read) expect(parseDuration(text), text).toBe(minutes);
  });

  it("writes padded hours, rounded minutes and 00:00 for nothing", () => {
    for (const [value, text] of cases.durations.write) expect(formatDuration(caseNumber(value)), String(value)).toBe(text);
  });

  it("round trips whole minutes up to the largest exact integer", () => {
    fc.assert(
      fc.property(fc.oneof(fc.integer({ min: 1, max: 100_000 }), fc.maxSafeInteger().filter((m) => m > 0)), (minutes) => {
        const text = formatDuration(minutes);
        expect(text).toMatch(DURATION_PATTERN);
        expect(parseDuration(text)).toBe(minutes);
      }),
    );
  });
});

describe("typed lengths and conversions", () => {
  it("read what a user may type as a length, and nothing for 0 or what no rule reads", () => {
    const entries: [string, number | null][] = [
      ["4:30", 270], ["04:30", 270], ["4.5", 270], ["4,5", 270], ["4,5h", 270], [" 4.5 H ", 270], ["4", 240], ["0.1", 6],
      ["4h30", 270], ["4h 30m", 270], ["4 h 30 m", 270], ["1h90", 150], ["270m", 270], ["270 min", 270], ["90m", 90],
      ["0", null], ["0:00", null], ["0m", null], ["abc", null], ["4:75", null], ["4:3", null], ["", null], ["-1", null],
      ["4,5,5", null], ["4.", null], ["4h30h", null], ["30 mins", null],
    ];
    for (const [text, minutes] of entries) expect(parseDurationEntry(text), text).toBe(minutes);
  });

  it("read a typed chip duration with any number of hour digits", () => {
    const typed: [string, number | null][] = [["4:30", 270], ["04:30", 270], [" 7:30 ", 450], ["7:3", null], ["7:", null], ["7", null], ["4:60", null], ["-1:00", null], ["", null]];
    for (const [text, minutes] of typed) expect(parseTypedDuration(text), text).toBe(minutes);
  });

  it("label durations with unpadded hours, and store them padded without rolling into days", () => {
    const rows: [number, string, string][] = [
      [90, "1:30", "01:30"], [0, "0:00", "00:00"], [3075, "51:15", "51:15"], [6000, "100:00", "100:00"],
      [-90, "1:30", "00:00"], [89.5, "1:30", "01:30"], [Number.NaN, "0:00", "00:00"],
    ];
    for (const [minutes, label, stored] of rows) {
      expect(formatDurationLabel(minutes), String(minutes)).toBe(label);
      expect(formatDuration(minutes), String(minutes)).toBe(stored);
    }
  });

  it("turn hours into whole minutes and minutes into hours to two decimals", () => {
    const toMinutes: [number, number | null][] = [[1.5, 90], [0, 0], [0.01, 1], [-2, null], [Number.POSITIVE_INFINITY, null], [Number.NaN, null]];
    for (const [hours, minutes] of toMinutes) expect(hoursToMinutes(hours), String(hours)).toBe(minutes);
    const toHours: [number, number][] = [[80, 1.33], [90, 1.5], [50, 0.83], [0, 0], [1, 0.02]];
    for (const [minutes, hours] of toHours) expect(minutesToHours(minutes), String(minutes)).toBe(hours);
  });

  it("add 0.1 and 0.2 as plain doubles and tidy only where asked", () => {
    expect(formatNumber(0.1 + 0.2)).toBe("0.30000000000000004");
    expect(formatNumber(tidyNumber(0.1 + 0.2))).toBe("0.3");
    expect(tidyNumber(1 / 3)).toBe(0.3333333333);
  });
});
