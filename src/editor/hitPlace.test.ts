import { describe, expect, it } from "vitest";
import { occurrenceRange, occurrences, sourceSpotRange } from "./hitPlace";

describe("a hit's place in the text", () => {
  it.each([
    ["the n-th of several, without overlap", "aaaa aa", "aa", 2, { from: 5, to: 7 }],
    ["case-insensitively", "Basil and BASIL", "basil", 1, { from: 10, to: 15 }],
    ["the first when there are fewer", "one two one", "one", 5, { from: 0, to: 3 }],
    ["none when it does not occur", "one", "two", 0, null],
    ["none for an empty text", "one", "", 0, null],
    // "İ" lower-cases to two code units: the offsets stay those of the text itself.
    ["after a letter that lower-cases longer", "İİ ist", "ist", 0, { from: 3, to: 6 }],
    ["over a letter that lower-cases longer", "xİy", "i̇y", 0, { from: 1, to: 3 }],
  ])("%s", (_case, source, text, occurrence, expected) => {
    expect(occurrenceRange(source, text, occurrence)).toStrictEqual(expected);
  });

  it.each([
    ["the text on its line, not an earlier one", "11:00-11:15\nx !when[11:00-11:15]", { line: 1, text: "11:00-11:15" }, { from: 20, to: 31 }],
    ["the whole line when the text is not on it", "a\nbc d\ne", { line: 1, text: "zz" }, { from: 2, to: 6 }],
    ["none past the last line", "a\nb", { line: 2, text: "a" }, null],
  ])("a source spot: %s", (_case, source, spot, expected) => {
    expect(sourceSpotRange(source, spot)).toStrictEqual(expected);
  });

  it("keeps an accented letter apart from its plain form", () => {
    expect(occurrences("Café cafe CAFÉ", "café")).toStrictEqual([
      { from: 0, to: 4 },
      { from: 10, to: 14 },
    ]);
  });
});
