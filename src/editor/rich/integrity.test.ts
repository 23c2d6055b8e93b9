import { describe, expect, it } from "vitest";
import { stripLineMarkers } from "../crossModeMarker";
import { extractHeadings, firstContentLines, missingWords, wordCounts } from "./integrity";

describe("word counts", () => {
  it("leave out list markers, character references and HTML tags, and fold case", () => {
    expect(Object.fromEntries(wordCounts("- Apple &amp; <br> apple\n12) x &#38; <span class=\"k\">Ünï</span>\n* 3"))).toStrictEqual({
      apple: 2,
      x: 1,
      ünï: 1,
      3: 1,
    });
  });

  it("count a word missing as often as the stored text holds it more, listed once in stored order", () => {
    expect(missingWords("beta alpha Alpha alpha beta", "alpha alpha beta")).toStrictEqual(["beta", "alpha"]);
    expect(missingWords("same words", "Same Words and more")).toStrictEqual([]);
  });

  // An escaped "<" opens no tag, however the rich view escapes the rest of it.
  it.each([
    ["\\<b\\> x", "\\<b> x", []],
    ["\\\\<b> x", "\\\\<b> x", []],
    ["\\<span class=\"k\"\\>", "\\<span class=\"k\">", []],
    ["\\<b\\> x", "x", ["b"]],
  ])("%j against %j misses %j", (stored, rendered, missing) => {
    expect(missingWords(stored, rendered)).toStrictEqual(missing);
  });
});

describe("line helpers", () => {
  const stripped: [string, string][] = [
    ["## - [x] *Done* `now`", "Done now"],
    ["> 1. [ ] _item_", "item"],
    ["   plain ~text~  ", "plain text"],
    ["#not a heading", "#not a heading"],
  ];
  it.each(stripped)("strip %j to %j", (line, expected) => expect(stripLineMarkers(line)).toBe(expected));

  it("take the first lines with content and the headings with text", () => {
    expect(firstContentLines("\n- \n# One\n\n* two\nthree", 2)).toStrictEqual(["One", "two"]);
    expect(extractHeadings("# A  b \n####### no\n##   \n### C")).toStrictEqual([
      { level: 1, text: "A b" },
      { level: 3, text: "C" },
    ]);
  });
});
