import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { countOccurrencesBefore, type OccurrenceQuery } from "./occurrences";

/** The count as repeated indexOf calls take it, each going on after the occurrence found. */
function oracle(text: string, { pattern, before }: OccurrenceQuery): number {
  let found = 0;
  for (let at = text.indexOf(pattern); at >= 0 && at + pattern.length <= before; at = text.indexOf(pattern, at + pattern.length)) found += 1;
  return found;
}

describe("countOccurrencesBefore", () => {
  it.each([
    // Overlapping occurrences of one pattern count as indexOf takes them: "aaaa" holds "aa" twice.
    ["aaaa", [{ pattern: "aa", before: 4 }, { pattern: "aa", before: 3 }, { pattern: "a", before: 4 }], [2, 1, 4]],
    // A pattern inside another, and one whose occurrence runs past the place, not yet counted.
    ["she said he sells shells", [{ pattern: "he", before: 24 }, { pattern: "she", before: 24 }, { pattern: "hell", before: 22 }, { pattern: "hell", before: 23 }], [3, 2, 0, 1]],
    // Queries out of order, a pattern that never occurs, a place past the end.
    ["abcabc", [{ pattern: "abc", before: 6 }, { pattern: "x", before: 3 }, { pattern: "abc", before: 3 }, { pattern: "c", before: 99 }], [2, 0, 1, 2]],
    ["", [{ pattern: "a", before: 0 }], [0]],
  ])("in %j", (text, queries, counts) => {
    expect(countOccurrencesBefore(text, queries)).toEqual(counts);
    expect(queries.map((query) => oracle(text, query))).toEqual(counts);
  });

  it("answers what repeated indexOf calls answer", () => {
    const letters = fc.constantFrom("a", "b", "ab", "\n", "é");
    const word = fc.array(letters, { minLength: 1, maxLength: 4 }).map((parts) => parts.join(""));
    fc.assert(
      fc.property(fc.array(letters, { maxLength: 40 }).map((parts) => parts.join("")), fc.array(fc.tuple(word, fc.nat(45)), { maxLength: 8 }), (text, asked) => {
        const queries = asked.map(([pattern, before]) => ({ pattern, before }));
        expect(countOccurrencesBefore(text, queries)).toEqual(queries.map((query) => oracle(text, query)));
      }),
      { seed: 56, numRuns: 400 },
    );
  });
});
