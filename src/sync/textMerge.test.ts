import { describe, expect, it } from "vitest";
import { mergeTexts } from "./textMerge";

describe("mergeTexts", () => {
  it.each([
    ["only here", "a\nb\nc\n", "a\nB\nc\n", "a\nb\nc\n", "a\nB\nc\n"],
    ["only there", "a\nb\nc\n", "a\nb\nc\n", "a\nb\nC\n", "a\nb\nC\n"],
    ["the same change on both", "a\nb\n", "a\nX\n", "a\nX\n", "a\nX\n"],
    ["apart", "a\nb\nc\nd\n", "A\nb\nc\nd\n", "a\nb\nc\nD\n", "A\nb\nc\nD\n"],
    ["a line added here, one changed there", "a\nb\n", "a\nb\nnew\n", "A\nb\n", "A\nb\nnew\n"],
    ["a line removed here, one added there", "a\nb\nc\n", "a\nc\n", "a\nb\nc\nd\n", "a\nc\nd\n"],
    ["a last line without a line feed", "a\nm\nb", "A\nm\nb", "a\nm\nB", "A\nm\nB"],
    ["from empty on one side", "", "typed", "", "typed"],
  ])("combines changes %s", (_, base, ours, theirs, merged) => {
    expect(mergeTexts(base, ours, theirs)).toBe(merged);
    // Which side is which never changes a merged text.
    expect(mergeTexts(base, theirs, ours)).toBe(merged);
  });

  it.each([
    ["the same line changed differently", "a\nb\nc\n", "a\nB1\nc\n", "a\nB2\nc\n"],
    ["two insertions at one place", "a\nc\n", "a\nb1\nc\n", "a\nb2\nc\n"],
    ["a line removed here and changed there", "a\nb\nc\n", "a\nc\n", "a\nB\nc\n"],
    ["both typed into an empty note", "", "mine", "theirs"],
  ])("finds a conflict when %s", (_, base, ours, theirs) => {
    expect(mergeTexts(base, ours, theirs)).toBeNull();
  });

  it("merges long texts with changes far apart", () => {
    const base = Array.from({ length: 3000 }, (_, i) => `line ${i}\n`);
    const ours = [...base];
    ours[10] = "here\n";
    const theirs = [...base];
    theirs[2990] = "there\n";
    const merged = [...base];
    merged[10] = "here\n";
    merged[2990] = "there\n";
    expect(mergeTexts(base.join(""), ours.join(""), theirs.join(""))).toBe(merged.join(""));
  });
});
