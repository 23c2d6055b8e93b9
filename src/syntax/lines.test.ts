import { describe, expect, it } from "vitest";
import { keltoLabel } from "./attrs";
import { entryHeadingPayloads, fencedLines, headingLines, readListLine } from "./lines";
import { findStoredMarkers } from "./markers";

describe("stored text lines", () => {
  it("mark the lines of fenced code blocks, backticks or tildes", () => {
    expect(fencedLines("a\n```js\n!when[09:00]\n```\nb\n  ~~~\nc\n~~~")).toEqual([false, true, true, true, false, true, true, true]);
  });

  it("let the calendar read a when value in a code span but not in a fenced block", () => {
    const text = "```\n!when[09:00]\n```\n`!when[10:00]`";
    const fenced = fencedLines(text);
    const read = findStoredMarkers(text, { names: ["!when"] }).filter((m) => !fenced[m.line]);
    expect(read.map((m) => m.payload)).toEqual(["10:00"]);
  });

  it("read list items with their bullets and boxes, numbered ones only when asked", () => {
    const cases: [string, ReturnType<typeof readListLine>][] = [
      ["- [ ] Call", { indent: "", bullet: "-", box: "open", text: "Call" }],
      ["  * [x] Done", { indent: "  ", bullet: "*", box: "done", text: "Done" }],
      ["+ [X] Done", { indent: "", bullet: "+", box: "done", text: "Done" }],
      ["- plain", { indent: "", bullet: "-", box: null, text: "plain" }],
      ["- [y] not a box", { indent: "", bullet: "-", box: null, text: "[y] not a box" }],
      ["-no blank", null],
      ["1. first", null],
      ["text", null],
    ];
    for (const [line, read] of cases) expect(readListLine(line), line).toEqual(read);
    expect(readListLine("12. [ ] item", { numbered: true })).toEqual({ indent: "", bullet: "12.", box: "open", text: "item" });
  });

  it("find headings, and entry headings with or without the escape", () => {
    const text = "# Top\n```\n## In code\n```\n###No blank\n### Box #ref[alias=box]\n## Esc #ref\\[alias=e]  ";
    expect(headingLines(text).map((h) => [h.level, h.text, h.line])).toEqual([
      [1, "Top", 0],
      [2, "In code", 2],
      [3, "Box #ref[alias=box]", 5],
      [2, "Esc #ref\\[alias=e]", 6],
    ]);
    expect(entryHeadingPayloads(text)).toEqual(["alias=box", "alias=e"]);
  });

  it("show a billing pointer by its title or its text", () => {
    expect([keltoLabel("title=Client A|id=7"), keltoLabel(" free text "), keltoLabel("id=7")]).toEqual(["Client A", "free text", "id=7"]);
  });
});
