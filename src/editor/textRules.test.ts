import { describe, expect, it } from "vitest";
import { lineMarker, stripLineMarkers } from "./crossModeMarker";
import { lineHoldsAnyWord, lowerCaseWords } from "./integrityLines";
import { checklistInsertions } from "./rawChecklist";

/** The lines of a text with their start offsets, as an editor's document gives them. */
function linesOf(text: string) {
  let from = 0;
  return text.split("\n").map((line) => {
    const entry = { from, text: line };
    from += line.length + 1;
    return entry;
  });
}

function applied(text: string, insertions: { from: number; insert: string }[]): string {
  let out = text;
  for (const { from, insert } of [...insertions].sort((a, b) => b.from - a.from)) {
    out = out.slice(0, from) + insert + out.slice(from);
  }
  return out;
}

describe("checklistInsertions", () => {
  it.each([
    ["milk\n- eggs\n- [x] bread\n", "- [ ] milk\n- [ ] eggs\n- [x] bread\n"],
    ["  * nested\n3) third\n10. tenth", "  * [ ] nested\n3) [ ] third\n10. [ ] tenth"],
    ["+ [?] odd box\n   \n> quoted", "+ [?] odd box\n   \n- [ ] > quoted"],
    ["-not a marker\n#tag", "- [ ] -not a marker\n- [ ] #tag"],
  ])("turns %j into %j", (text, expected) => {
    expect(applied(text, checklistInsertions(linesOf(text)))).toBe(expected);
  });

  it("inserts nothing on lines that are all task items or blank", () => {
    expect(checklistInsertions(linesOf("- [ ] a\n\n1. [x] b\n* [-] c"))).toStrictEqual([]);
  });
});

describe("cross-mode markers", () => {
  it.each([
    ["## **Plans** for May", "Plans for May"],
    ["- [ ] ", null],
    ["> - [x] 1. `done` _now_", "done now"],
    ["12) ~~struck~~ item", "struck item"],
    ["####### seven hashes", "####### seven hashes"],
    ["   ", null],
  ])("the line %j gives %j", (line, marker) => {
    expect(lineMarker(line)).toBe(marker);
  });

  it("cuts the marker to 60 characters", () => {
    expect(lineMarker(`# ${"x".repeat(80)}`)).toBe("x".repeat(60));
    expect(stripLineMarkers("- **a**")).toBe("a");
  });
});

describe("integrity lines", () => {
  const words = lowerCaseWords(["Zürich", "2024"]);
  it.each([
    ["Trip to zürich", true],
    ["ZÜRICH!", true],
    ["back in 2024.", true],
    ["the year 20245", false],
    ["Zürichsee", false],
    ["x2024", false],
  ])("%j holds a word: %s", (line, holds) => {
    expect(lineHoldsAnyWord(line, words)).toBe(holds);
  });
});
