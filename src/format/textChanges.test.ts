import { ChangeSet, Text } from "@codemirror/state";
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { textChanges } from "./textChanges";

describe("textChanges", () => {
  it("replaces only what differs, line by line", () => {
    const cases: [string, string, string, { from: number; to: number; insert: string }[]][] = [
      ["the same text", "one\ntwo\n", "one\ntwo\n", []],
      ["a letter in one line", "one\ntwo\nthree\n", "one\ntwo!\nthree\n", [{ from: 7, to: 7, insert: "!" }]],
      ["two lines apart", "a1\nb\nc\nd1\n", "a2\nb\nc\nd2\n", [{ from: 1, to: 2, insert: "2" }, { from: 8, to: 9, insert: "2" }]],
      ["a line put in", "a\nc\n", "a\nb\nc\n", [{ from: 1, to: 1, insert: "\nb" }]],
      ["a line put in first", "c\n", "b\nc\n", [{ from: 0, to: 0, insert: "b\n" }]],
      ["a line taken out", "a\nb\nc\n", "a\nc\n", [{ from: 2, to: 4, insert: "" }]],
      ["a last line without its line feed", "a\nb", "a\nbc", [{ from: 3, to: 3, insert: "c" }]],
      ["from nothing", "", "new\n", [{ from: 0, to: 0, insert: "new\n" }]],
      ["to nothing", "old\n", "", [{ from: 0, to: 4, insert: "" }]],
    ];
    for (const [what, before, after, changes] of cases) expect(textChanges(before, after), what).toStrictEqual(changes);
  });

  it("turns the text before into the text after, and a caret on a line left alone keeps its column", () => {
    // Lines above and below the kept one never equal each other, so the kept line stays matched;
    // the first and last lines stay, so that no change is at either end, where it is ambiguous.
    const above = fc.array(fc.constantFrom("alpha", "beta", "", "alpha beta"), { maxLength: 6 });
    const below = fc.array(fc.constantFrom("gamma", "delta", "delta delta"), { maxLength: 6 });
    const kept = "kept line here";
    fc.assert(
      fc.property(above, below, above, below, fc.nat(), (headBefore, tailBefore, headAfter, tailAfter, column) => {
        const before = ["top", ...headBefore, kept, ...tailBefore, "bottom"].join("\n");
        const after = ["top", ...headAfter, kept, ...tailAfter, "bottom"].join("\n");
        const set = ChangeSet.of(textChanges(before, after), before.length);
        expect(set.apply(Text.of(before.split("\n"))).toString()).toBe(after);
        const at = column % (kept.length + 1);
        // As a caret maps, the editor's default.
        expect(set.mapPos(before.indexOf(kept) + at, -1) - after.indexOf(kept)).toBe(at);
      }),
      { numRuns: 300 },
    );
  });
});
