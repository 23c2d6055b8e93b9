import { describe, expect, it } from "vitest";
import { cases } from "./cases/noteSyntaxCases";
import { deadlineDue, formatDeadline, parseDeadline } from "./deadline";

describe("deadlines", () => {
  it("are dated only in the four written precisions", () => {
    for (const c of cases.deadlines) expect(parseDeadline(c.payload), c.payload).toEqual(c.value);
  });

  it("are written back in the precision they were read in", () => {
    for (const c of cases.deadlines) if (c.value) expect(formatDeadline(c.value)).toBe(c.payload);
  });

  it("are due from the first moment they could be", () => {
    const due = (payload: string) => deadlineDue(parseDeadline(payload)!);
    expect(due("2026")).toEqual(new Date(2026, 0, 1));
    expect(due("2026-03")).toEqual(new Date(2026, 2, 1));
    expect(due("2024-05-01T09:30")).toEqual(new Date(2024, 4, 1, 9, 30));
  });
});

describe("deadlines of today", () => {
  it("are overdue from midnight with a date only, and stay upcoming until their minute with a time", () => {
    const now = new Date(2026, 9, 19, 10, 0);
    const dueIn = (payload: string) => deadlineDue(parseDeadline(payload)!).getTime() - now.getTime();
    expect(dueIn("2026-10-19")).toBeLessThan(0);
    expect(dueIn("2026-10-19T10:30")).toBeGreaterThan(0);
    expect(dueIn("2026-10-19T09:59")).toBeLessThan(0);
  });
});
