import { describe, expect, it } from "vitest";
import { cases } from "./cases/noteSyntaxCases";
import { formatPlan, formatPlanLabel, parsePlan, readPlan, type PlanError } from "./plan";
import { codeRangesWithin } from "./codeRanges";
import { convertMarkersInText, convertibleInText } from "./numberMarkers";
import { addUpPlans, convertPlan, type NumberTarget } from "./planArithmetic";
import { comparePlan, gapPercent, signedGapText, type PlanVerdict } from "./planVerdict";

describe("plans", () => {
  it("read only payloads that satisfy the stored rules", () => {
    for (const c of cases.plans) expect(parsePlan(c.payload), c.payload).toEqual(c.value);
  });

  it("read blanks and one-digit hours only in the form's lenient mode", () => {
    for (const c of cases.plans) expect(parsePlan(c.payload, "lenient"), c.payload).toEqual(c.lenient ?? c.value);
  });

  it("write the exact value or the bounds, numbers rounded to 10 decimals", () => {
    for (const [value, text] of cases.planWrite) expect(formatPlan(value), text).toBe(text);
  });
});

describe("plan errors, labels, verdicts and sums", () => {
  const plan = (payload: string) => parsePlan(payload, "lenient")!;

  it("tell a reversed range from a payload of the wrong shape", () => {
    const errors: [string, "strict" | "lenient", PlanError | null][] = [
      ["8:00..7:00", "lenient", "order"], ["60..40", "strict", "order"], ["=2..1", "strict", "order"],
      ["1...2", "strict", "format"], ["", "strict", "format"], ["abc", "strict", "format"], ["..", "strict", "format"],
      ["1..2..3", "strict", "format"], ["1..07:00", "strict", "format"], ["7:30", "strict", "format"], ["4 0", "strict", "format"],
      ["7:30", "lenient", null], [" 40 .. 60 ", "lenient", null], ["=", "strict", null], ["5..5", "strict", null],
    ];
    for (const [payload, mode, error] of errors) {
      const read = readPlan(payload, mode);
      expect("error" in read ? read.error : null, `${payload} ${mode}`).toBe(error);
    }
  });

  it("show exact values, bounds and ranges, durations unpadded", () => {
    const labels: [string, string][] = [
      ["07:30", "7:30"], ["50", "50"], ["..50", "\u2264 50"], ["40..", "\u2265 40"], ["40..60", "40\u201360"],
      ["=14:30..15:30", "=14:30\u201315:30"], ["=", "="], ["=..80", "=\u2264 80"], ["0.1234567890123", "0.123456789"],
    ];
    for (const [payload, label] of labels) expect(formatPlanLabel(parsePlan(payload)!), payload).toBe(label);
  });

  it("compare an actual with the bounds, inclusive, and stay quiet for nothing logged", () => {
    const verdicts: [string, number | null, PlanVerdict][] = [
      ["07:00..08:00", 430, { state: "on", gap: 0, reference: null }],
      ["07:30", 540, { state: "over", gap: 90, reference: 450 }],
      ["=14:30..15:30", 970, { state: "over", gap: 40, reference: 930 }],
      ["..50", 61, { state: "over", gap: 11, reference: 50 }],
      ["40..", 30, { state: "under", gap: -10, reference: 40 }],
      ["40..60", 60, { state: "on", gap: 0, reference: null }],
      ["40..60", 40, { state: "on", gap: 0, reference: null }],
      ["50", 50, { state: "on", gap: 0, reference: 50 }],
      ["40..", 0, { state: "quiet", gap: 0, reference: null }],
      ["40..", null, { state: "quiet", gap: 0, reference: null }],
      ["=", 12, { state: "quiet", gap: 0, reference: null }],
    ];
    for (const [payload, actual, verdict] of verdicts) expect(comparePlan(plan(payload), actual), `${payload} ${actual}`).toStrictEqual(verdict);
  });

  it("write the gap with its sign and as a whole percentage of the crossed bound", () => {
    const over = comparePlan(plan("..50"), 61);
    expect([signedGapText(over.gap, "number"), gapPercent(over)]).toStrictEqual(["+11", 22]);
    const under = comparePlan(plan("07:00.."), 330);
    expect([signedGapText(under.gap, "duration"), gapPercent(under)]).toStrictEqual(["\u22121:30", 21]);
    expect(gapPercent(comparePlan(plan("50"), 50))).toBeNull();
    expect(gapPercent(comparePlan(plan("0.."), -1))).toBeNull();
    // 1 over 8 is 12.5 %: halves go up.
    expect(gapPercent(comparePlan(plan("..8"), 9))).toBe(13);
  });

  it("add up the fixed plans of one kind, a bound surviving only where every plan has it", () => {
    const sums: [string[], "number" | "duration" | null, string][] = [
      [["07:00..08:00", "07:30"], "duration", "=14:30..15:30"],
      [["07:30", "07:00"], "duration", "=14:30"],
      [["..50", "30"], "number", "=..80"],
      [["..50", "40.."], "number", "="],
      [["0.1", "0.2"], "number", "=0.3"],
      [[], "number", "="],
      [["50"], null, "="],
    ];
    for (const [parts, kind, text] of sums) expect(formatPlan(addUpPlans(parts.map((p) => parsePlan(p)!), kind)), parts.join(" ")).toBe(text);
  });

  it("convert between numbers and durations only from the other kind and with every bound accepted", () => {
    const conversions: [string, NumberTarget, string | null][] = [
      ["1.5..2", "time", "01:30..02:00"], ["00:50", "number", "0.83"], ["=1.5", "time", "=01:30"], ["..2", "time", "..02:00"],
      ["-1..2", "time", null], ["07:30", "time", null], ["5", "number", null], ["=", "time", null], ["abc", "time", null],
    ];
    for (const [payload, target, text] of conversions) expect(convertPlan(payload, target), `${payload} ${target}`).toBe(text);
  });
});

describe("converting markers in text", () => {
  it("turns numbers into durations and back, escaped brackets read and plain ones written", () => {
    const rows: [string, NumberTarget, string, number][] = [
      ["a +num[1.5] =sum[2] +num[-2]", "time", "a +tnum[01:30] =tsum[02:00] +num[-2]", 2],
      ["+tnum[01:20] =tsum\\[100:00\\]", "number", "+num[1.33] =sum[100]", 2],
      ["=plan[1.5..2] =plan[-1..2] =plan[07:30]", "time", "=plan[01:30..02:00] =plan[-1..2] =plan[07:30]", 1],
      ["=plan[00:50] +num[3]", "number", "=plan[0.83] +num[3]", 1],
      ["+tnum[1:30] +num[.5]", "time", "+tnum[1:30] +num[.5]", 0],
    ];
    for (const [text, target, converted, count] of rows) expect(convertMarkersInText(text, target), text).toStrictEqual({ text: converted, count });
    expect(convertibleInText("+num[1] +num[-1] +tnum[01:00] =plan[5] =plan[00:30]")).toStrictEqual({ time: 2, number: 2 });
  });

  it("leaves markers in code as they are, code a piece of a longer text holds included", () => {
    const rows: [string, NumberTarget, string, number][] = [
      ["`+num[1]` +num[2]\n\n    =plan[3]\n\n```\n+tnum[01:00]\n```\n=sum[4]", "time", "`+num[1]` +tnum[02:00]\n\n    =plan[3]\n\n```\n+tnum[01:00]\n```\n=tsum[04:00]", 2],
      ["a `span\n+tnum[01:00]` +tnum[01:00]", "number", "a `span\n+tnum[01:00]` +num[1]", 1],
    ];
    for (const [text, target, converted, count] of rows) expect(convertMarkersInText(text, target), text).toStrictEqual({ text: converted, count });
    // Lines 2 to 3 of a text whose fence opened on line 1.
    const whole = "```\n+num[1]\n```\n+num[2]";
    const from = whole.indexOf("+num[1]");
    const piece = whole.slice(from);
    expect(convertMarkersInText(piece, "time", codeRangesWithin(whole, from, whole.length))).toStrictEqual({ text: "+num[1]\n```\n+tnum[02:00]", count: 1 });
    expect(convertibleInText(piece, codeRangesWithin(whole, from, whole.length))).toStrictEqual({ time: 1, number: 0 });
  });
});
