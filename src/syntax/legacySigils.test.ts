import { describe, expect, it } from "vitest";
import { convertLegacySigils, countEscapedMarkers, countLegacySigils, unescapeMarkers } from "./legacySigils";

const fence = (open: string, body: string, close = open) => `${open}\n${body}\n${close}`;

describe("the escaped-marker repair", () => {
  it.each([
    ["#tag\\[Ops]", "#tag[Ops]"],
    ["@secret\\[entry=a;field=login]", "@secret[entry=a;field=login]"],
    ["!deadline\\[2025\\_12]", "!deadline[2025_12]"],
    // Stored as "#tag\[Name\]": the payload keeps its last backslash.
    ["#tag\\[Name\\]", "#tag[Name\\]"],
    // A backslash before a letter is not an escape; a doubled one leaves one.
    ["+num\\[a\\b\\\\c]", "+num[a\\b\\c]"],
    ["=plan\\[3h] and +tnum\\[2] and #ref\\[x]", "=plan[3h] and +tnum[2] and #ref[x]"],
    // Not one of the repaired markers, or no escaped bracket.
    ["!when\\[2025-01-01] #tag[Ok] #tags\\[x] \\[plain]", "!when\\[2025-01-01] #tag[Ok] #tags\\[x] \\[plain]"],
    // Code stays as it is: spans, and fenced blocks whose fence closes only at a long enough run.
    ["`#tag\\[Ops]` and ``a ` #tag\\[B]`` then #tag\\[C]", "`#tag\\[Ops]` and ``a ` #tag\\[B]`` then #tag[C]"],
    [fence("```", "#tag\\[In]") + "\n#tag\\[Out]", fence("```", "#tag\\[In]") + "\n#tag[Out]"],
    [fence("````", "```\n#tag\\[Still]") + "\n#tag\\[Out]", fence("````", "```\n#tag\\[Still]") + "\n#tag[Out]"],
    [fence("~~~", "#tag\\[In]", "~~~~"), fence("~~~", "#tag\\[In]", "~~~~")],
  ])("%s", (stored, repaired) => {
    expect(unescapeMarkers(stored)).toBe(repaired);
  });

  it("lists each note with escaped markers once, with the sum of its markers, code not counted", () => {
    const notes = [
      { id: "a", content: "#tag\\[Ops] and @secret\\[entry=a;field=login]" },
      { id: "b", content: "" },
      { id: "c", content: "`#tag\\[Ops]`" },
      { id: "d", content: "!status\\[done]" },
    ];
    expect(countEscapedMarkers(notes)).toStrictEqual({ noteIds: ["a", "d"], tokenCount: 3 });
    expect(countEscapedMarkers(notes.map((n) => ({ ...n, content: unescapeMarkers(n.content) })))).toStrictEqual({ noteIds: [], tokenCount: 0 });
  });
});

describe("the older-sigil conversion", () => {
  it.each([
    ["@deadline[2025-12-31]", "!deadline[2025-12-31]", 1],
    ["@status[done] @sum[] @num[3]", "!status[done] =sum[] +num[3]", 3],
    // Only the name changes: an escaped bracket stays escaped.
    ["@num\\[2]", "+num\\[2]", 1],
    ["@numbers[3] @deadline [x] @statusx[1]", "@numbers[3] @deadline [x] @statusx[1]", 0],
    ["`@status[done]` @status[done]", "`@status[done]` !status[done]", 1],
    [fence("```js", "@status[done]") + "\n@num[1]", fence("```js", "@status[done]") + "\n+num[1]", 1],
    [fence("````", "```\n@num[1]"), fence("````", "```\n@num[1]"), 0],
  ])("%s", (stored, converted, count) => {
    expect(convertLegacySigils(stored)).toStrictEqual({ text: converted, count });
  });

  it("lets a converted escaped marker count as escaped afterwards", () => {
    const notes = [{ id: "a", content: "@num\\[2] @deadline[2025-12-31]" }, { id: "b", content: "@numbers[3]" }];
    expect(countLegacySigils(notes)).toStrictEqual({ noteIds: ["a"], tokenCount: 2 });
    const converted = notes.map((n) => ({ ...n, content: convertLegacySigils(n.content).text }));
    expect([countLegacySigils(converted), countEscapedMarkers(converted)]).toStrictEqual([
      { noteIds: [], tokenCount: 0 },
      { noteIds: ["a"], tokenCount: 1 },
    ]);
  });
});

describe("the repairs around code and prose", () => {
  // Stored text; after the escaped-marker repair; after the older-sigil conversion.
  const cases: [stored: string, unescaped: string, converted: string][] = [
    // A payload never runs over lines: the paragraph between stays as it was.
    ["Wide #tag\\[open\n\n1\\. not a list \\*x\\* C:\\\\dir\n\nclose] after.", "=", "="],
    ["#tag\\[a\nb] @num[1\n2]", "=", "="],
    // Beside brackets of prose only the marker changes; an unescaped bracket is no payload.
    ["see [link](x) #tag\\[a] [b] @sum[3] (c]", "see [link](x) #tag[a] [b] @sum[3] (c]", "see [link](x) #tag\\[a] [b] =sum[3] (c]"],
    ["#tag\\[ or [this] and @num[ open", "=", "="],
    // Indented code: four spaces or a tab, after a blank line, a heading or the start.
    ["    @deadline[2024-01-01] #tag\\[In]", "=", "="],
    ["text\n\n\t@status[done] #tag\\[In]\n\n@status[done] #tag\\[Out]", "text\n\n\t@status[done] #tag\\[In]\n\n@status[done] #tag[Out]", "text\n\n\t@status[done] #tag\\[In]\n\n!status[done] #tag\\[Out]"],
    ["# Title\n    @num[1] #tag\\[In]", "=", "="],
    ["    code\n\n    @num[1] #tag\\[In]", "=", "="],
    // An indented line that goes on with a paragraph, or a paragraph of a list item, is text.
    ["para\n    @num[1] #tag\\[a]", "para\n    @num[1] #tag[a]", "para\n    +num[1] #tag\\[a]"],
    ["- item\n\n    @num[1] #tag\\[a]", "- item\n\n    @num[1] #tag[a]", "- item\n\n    +num[1] #tag\\[a]"],
    ["- item\n\n      @num[1] #tag\\[In]", "=", "="],
    // Code spans over the lines of a paragraph, never past its end; an escaped backtick opens none.
    ["a `code\n@num[1] #tag\\[In]` b @num[2] #tag\\[Out]", "a `code\n@num[1] #tag\\[In]` b @num[2] #tag[Out]", "a `code\n@num[1] #tag\\[In]` b +num[2] #tag\\[Out]"],
    ["a `open\n\n@num[1] #tag\\[Out]`", "a `open\n\n@num[1] #tag[Out]`", "a `open\n\n+num[1] #tag\\[Out]`"],
    ["\\`@num[1] #tag\\[x]\\`", "\\`@num[1] #tag[x]\\`", "\\`+num[1] #tag\\[x]\\`"],
    ["``a ` @num[1]`` @num[2]", "=", "``a ` @num[1]`` +num[2]"],
    // Fenced code, inside a list item too.
    ["- item\n  ```\n  @num[1] #tag\\[In]\n  ```\n- @num[2]", "=", "- item\n  ```\n  @num[1] #tag\\[In]\n  ```\n- +num[2]"],
  ];
  it.each(cases)("%j", (stored, unescaped, converted) => {
    expect(unescapeMarkers(stored)).toBe(unescaped === "=" ? stored : unescaped);
    expect(convertLegacySigils(stored).text).toBe(converted === "=" ? stored : converted);
  });
});

