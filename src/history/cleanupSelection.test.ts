import { describe, expect, it } from "vitest";
import { note, noteId } from "../testing/notes";
import { buildNoteTree } from "../testing/noteTree";
import { cutoffOf, keepExisting, tickBranch, treeHistoryIds } from "./cleanupSelection";

const ids = (...names: string[]) => new Set(names.map(noteId));

describe("the clean-up's choices", () => {
  it("ticks and unticks whole branches as they stand, and forgets notes that are gone", () => {
    const roots = buildNoteTree([note("Home", null, 0), note("Plans", "Home", 0), note("Q1", "Plans", 0), note("Old", "Home", 1), note("Work", null, 1)]);
    const all = treeHistoryIds(roots);
    expect(all).toStrictEqual(ids("Home", "Plans", "Q1", "Old", "Work"));
    const home = roots[0]!;
    const unticked = tickBranch(all, home, false);
    expect(unticked).toStrictEqual(ids("Work"));
    expect(tickBranch(unticked, home.children[0]!, true)).toStrictEqual(ids("Work", "Plans", "Q1"));
    expect(keepExisting(ids("Work", "Gone"), roots)).toStrictEqual(ids("Work"));
  });

  it("cuts off whole UTC days before now, with milliseconds, or not at all", () => {
    const now = new Date("2026-03-01T10:20:30.456Z");
    expect([cutoffOf("30", now), cutoffOf("365", now), cutoffOf("all", now)]).toStrictEqual([
      "2026-01-30T10:20:30.456Z",
      "2025-03-01T10:20:30.456Z",
      null,
    ]);
  });
});
