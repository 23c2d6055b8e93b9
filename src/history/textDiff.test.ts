import { describe, expect, it } from "vitest";
import { charDiff, lineDiff, maxDiffCells, type Segment } from "./textDiff";

const seg = (text: string, kind: Segment["kind"]): Segment => ({ text, kind });

describe("charDiff", () => {
  it.each([
    ["equal lines", "same", "same", [seg("same", "unchanged")]],
    ["removed characters", "hello world", "hello", [seg("hello", "unchanged"), seg(" world", "changed")]],
    ["only gained characters", "ac", "abc", [seg("a", "unchanged"), seg("", "insertion"), seg("c", "unchanged")]],
    // Markers are dropped once anything of the snapshot line is marked changed.
    ["replaced characters", "cat", "cut", [seg("c", "unchanged"), seg("a", "changed"), seg("t", "unchanged")]],
    // A family emoji is one cluster of seven code points: it is marked whole, never split.
    ["emoji cluster", "a👨‍👩‍👧b", "a👨‍👩b", [seg("a", "unchanged"), seg("👨‍👩‍👧", "changed"), seg("b", "unchanged")]],
    ["cluster gained", "ab", "a👍🏽b", [seg("a", "unchanged"), seg("", "insertion"), seg("b", "unchanged")]],
  ])("%s", (_name, snapshot, current, expected) => {
    expect(charDiff(snapshot, current)).toStrictEqual(expected);
  });

  it("compares only the common ends of lines past the table bound", () => {
    const side = Math.ceil(Math.sqrt(maxDiffCells));
    const a = `start ${"x".repeat(side)} end`;
    const b = `start ${"y".repeat(side)} end`;
    expect((a.length + 1) * (b.length + 1)).toBeGreaterThan(maxDiffCells);
    // Past the bound the middle is one changed run and the common prefix is taken greedily.
    expect(charDiff(a, b)).toStrictEqual([seg("start ", "unchanged"), seg("x".repeat(side), "changed"), seg(" end", "unchanged")]);
    expect(charDiff(`ab${"z".repeat(side)}`, `ab${"z".repeat(side)}q${"z".repeat(side)}`)).toStrictEqual([
      seg(`ab${"z".repeat(side)}`, "unchanged"),
      seg("", "insertion"),
    ]);
  });
});

describe("lineDiff", () => {
  const kinds = (snapshot: string, current: string) => lineDiff(snapshot, current).lines.map((line) => line.kind);

  it("shows a snapshot equal to the text as unchanged with no counts", () => {
    const diff = lineDiff("a\nb\nc", "a\nb\nc");
    expect(diff.lines.map((line) => [line.kind, line.hasNewline])).toStrictEqual([
      ["unchanged", true],
      ["unchanged", true],
      ["unchanged", false],
    ]);
    expect([diff.snapshotOnlyLineCount, diff.modifiedLineCount, diff.currentOnlyLineCount]).toStrictEqual([0, 0, 0]);
  });

  it.each([
    ["a deleted line", "a\ngone\nb", "a\nb", ["unchanged", "snapshot-only", "unchanged"], [1, 0, 0]],
    ["a line edited in place", "a\nold line\nb", "a\nnew line\nb", ["unchanged", "modified", "unchanged"], [0, 1, 1]],
    ["an added line", "a\nb", "a\nnew\nb", ["unchanged", "unchanged"], [0, 0, 1]],
    // The moved line matches its later copy: the lines it jumped over are gone and counted again.
    ["a line moved towards the end", "m\na\nb", "a\nb\nm", ["unchanged", "snapshot-only", "snapshot-only"], [2, 0, 2]],
    ["more snapshot lines than new ones", "a\nx\ny\nb", "a\nz\nb", ["unchanged", "modified", "modified", "unchanged"], [0, 2, 1]],
  ])("%s", (_name, snapshot, current, expectedKinds, counts) => {
    const diff = lineDiff(snapshot, current);
    expect(kinds(snapshot, current)).toStrictEqual(expectedKinds);
    expect([diff.snapshotOnlyLineCount, diff.modifiedLineCount, diff.currentOnlyLineCount]).toStrictEqual(counts);
  });

  it("marks a modified line's characters against its paired line, and an unpaired one whole", () => {
    const diff = lineDiff("a\nx1\ny2\nb", "a\nx\nb");
    expect(diff.lines[1].segments).toStrictEqual([seg("x", "unchanged"), seg("1", "changed")]);
    expect(diff.lines[2].segments).toStrictEqual([seg("y2", "changed")]);
  });
});
