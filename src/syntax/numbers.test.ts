import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { caseNumber, cases } from "./cases/noteSyntaxCases";
import { DURATION_PATTERN, NUMBER_PATTERN, formatDuration, formatNumber, parseDuration, parseNumber } from "./numbers";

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
