import { describe, expect, it } from "vitest";
import { cases } from "./cases/noteSyntaxCases";
import { formatPlan, parsePlan } from "./plan";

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
