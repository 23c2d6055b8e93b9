// The quicker list reader gives the Markdown tokeniser's tree wherever it answers, and leaves
// every text it cannot read alike to the tokeniser.
import fc from "fast-check";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import { unified } from "unified";
import { describe, expect, it } from "vitest";
import { readPlainList } from "./plainListReader";

const tokeniser = unified().use(remarkParse).use(remarkGfm);

// Mostly plain words, items and steps, with now and then one the reader must leave alone.
const rare = <T,>(plain: fc.Arbitrary<T>, other: fc.Arbitrary<T>) => fc.oneof({ weight: 30, arbitrary: plain }, { weight: 1, arbitrary: other });
const word = rare(
  fc.constantFrom("item", "a", "Über", "words", "12", "x-y", "(note)", "it's", "end.", "why?", "a,b;c", "ü"),
  fc.constantFrom("www.example", "*", "[x]", "#tag[a]", "a:b", "<b>", "&amp;", "`c`", "", " ", "\t", "_a_", "~", "$x$", "@rel"),
);
const line = fc.record({
  step: rare(fc.integer({ min: -3, max: 1 }), fc.constant(2)),
  marker: rare(fc.constant("- "), fc.constantFrom("* ", "+ ", "-  ", "1. ", "-\t", "", "> ")),
  words: fc.array(word, { minLength: 1, maxLength: 5 }),
});
const text = fc.tuple(fc.array(line, { minLength: 1, maxLength: 12 }), fc.constantFrom("", "\n", "\n", "\n\n", "\n  ")).map(([lines, end]) => {
  let depth = -1;
  const rows = lines.map((l) => {
    depth = Math.max(0, depth + l.step);
    return `${"  ".repeat(depth)}${l.marker}${l.words.join(" ")}`;
  });
  return rows.join("\n") + end;
});

describe("the plain list reader", () => {
  it("gives the tokeniser's tree for every text it reads", () => {
    let read = 0;
    fc.assert(
      fc.property(text, (markdown) => {
        const tree = readPlainList(markdown);
        if (tree === null) return;
        read += 1;
        expect(tree).toStrictEqual(tokeniser.parse(markdown));
      }),
      { numRuns: 2000 },
    );
    // The cases are made so that a good share of them is plain.
    expect(read).toBeGreaterThan(100);
  });

  it.each([
    ["a nested list of plain items", "- one\n  - two\n    - three\n- four\n", true],
    ["an item deeper by two levels", "- one\n    - two\n", false],
    ["a blank line between items", "- one\n\n- two\n", false],
    ["a web address", "- see www.example.org\n", false],
    ["a chip marker", "- pay #tag[bills]\n", false],
    ["an item opening with a number", "- 1. first\n", false],
    ["a paragraph", "plain words\n", false],
  ])("reads %s: %s", (_what, markdown, plain) => {
    const tree = readPlainList(markdown);
    expect(tree !== null).toBe(plain);
    if (tree) expect(tree).toStrictEqual(tokeniser.parse(markdown));
  });
});
