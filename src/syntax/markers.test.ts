import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { textNodes } from "./cases/markdown";
import { type Reading, cases } from "./cases/noteSyntaxCases";
import { type InlineMarker, findMarkers, findStoredMarkers, readInlineMarkers } from "./markers";

function reading(markers: InlineMarker[]): Reading {
  return markers.length === 0 ? "text" : markers.map((m) => [m.name, m.payload]);
}

describe("inline readers", () => {
  it("read every text node of the parsed note as the rich editor does", () => {
    for (const c of cases.inline) {
      expect(reading(textNodes(c.text).flatMap((text) => findMarkers(text))), c.text).toEqual(c.read);
    }
  });

  it("read the stored text line by line, with the escaped opening bracket, code included", () => {
    for (const c of cases.inline) {
      expect(reading(findStoredMarkers(c.text)), c.text).toEqual(c.stored ?? c.read);
    }
  });

  it("accept an escaped closing bracket only where asked", () => {
    expect(reading(findStoredMarkers("#tag\\[Ops\\] !status\\[done\\]", { escapedClose: true }))).toEqual([
      ["#tag", "Ops"],
      ["!status", "done"],
    ]);
    expect(reading(findStoredMarkers("+num\\[5\\] and =tsum[01:00\\]", { escapedClose: true }))).toEqual([
      ["+num", "5"],
      ["=tsum", "01:00"],
    ]);
  });

  it("keep the text before, between and after the markers", () => {
    const pieces = readInlineMarkers("a #tag[x] b !status[done]c");
    expect(pieces.map((p) => (typeof p === "string" ? p : `<${p.name}:${p.payload}>`))).toEqual([
      "a ",
      "<#tag:x>",
      " b ",
      "<!status:done>",
      "c",
    ]);
    expect(readInlineMarkers("no markers")).toEqual(["no markers"]);
  });

  it("give each marker the bounds of its whole text", () => {
    const text = "x @rel[id=1|title=T] +tnum[01:00]";
    for (const m of findMarkers(text)) expect(text.slice(m.from, m.to)).toBe(`${m.name}[${m.payload}]`);
  });

  it("read a paragraph of many unclosed markers in one pass", () => {
    const text = `${"#tag[x !when[y =plan[z ".repeat(20_000)}#tag[last] +num[2]`;
    // The first "#tag[" runs to the only "]" before the number.
    const [tag, num] = findMarkers(text);
    expect([tag!.from, tag!.payload.endsWith("#tag[last"), num!.payload]).toEqual([0, true, "2"]);
  });

  it("find a marker among any text that holds no bracket", () => {
    const plain = fc.string({ unit: fc.constantFrom("a", " ", "#", "t", "g", "\\", "+", "=", "1", ":") });
    fc.assert(
      fc.property(plain, fc.stringMatching(/^[A-Za-z][A-Za-z -]{0,10}$/), plain, (before, name, after) => {
        const text = `${before} #tag[${name}] ${after}`;
        expect(findMarkers(text).filter((m) => m.name === "#tag").map((m) => m.payload)).toEqual([name]);
      }),
    );
  });
});
