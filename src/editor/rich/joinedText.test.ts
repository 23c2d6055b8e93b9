// A note read from Markdown and written back by the rich view reads back as the same document,
// however its texts end: no block changes kind, no text is gained or lost. Notes that already
// did so are written byte for byte as before.
import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";

let editor: HeadlessEditor;
beforeAll(async () => {
  editor = await headlessEditor("");
});
afterAll(() => editor.destroy());

/** The document as the reader's tree, without what a round trip may rightly change: heading ids
 * (counted per editor), the white space that ends a block (Markdown drops it) and the marker
 * emphasis is written with ("*" where "_" would not read back). */
function shape(doc: ProseNode): unknown {
  const strip = (node: Record<string, unknown>): Record<string, unknown> => {
    const { attrs, content, marks, ...rest } = node as { attrs?: Record<string, unknown>; content?: Record<string, unknown>[]; marks?: Record<string, unknown>[] };
    const kept: Record<string, unknown> = { ...rest };
    if (marks) kept.marks = marks.map(strip);
    if (attrs) {
      const { id: _id, marker: _marker, ...others } = attrs;
      kept.attrs = others;
    }
    if (!content) return kept;
    const children = content.map(strip);
    const last = children.at(-1);
    if (last?.type === "text" && typeof last.text === "string" && node.type !== "code_block") {
      const text = last.text.trimEnd();
      if (text === "") children.pop();
      else children[children.length - 1] = { ...last, text };
    }
    return { ...kept, content: children };
  };
  return strip(doc.toJSON() as Record<string, unknown>);
}

/** Reads, writes and reads again; answers both documents' shapes and both writings. */
function roundTrip(markdown: string) {
  const first = editor.read(markdown);
  const written = editor.write(first);
  const second = editor.read(written);
  return { doc: first, first: shape(first), second: shape(second), written, again: editor.write(second) };
}

const escaped = (text: string) => text.replace(/[!-/:-@[-`{-~]/g, "\\$&");

// Texts that are syntax at a line's start, next to a marker, or with a partner later in the paragraph.
const risky = fc.constantFrom(
  "# ", "## ", "[ ] ", "[x] ", "> ", "1. ", "2) ", "- ", "+ ", "---", "- - -", "===", "```", "~~~",
  "  ", "\t", "~", "`", "$", "<b>", "<!-- ", " -->", "&amp;", "](", "[", "]", "(u)", "#", "!", "|",
);
const word = fc.constantFrom("a", "word", "Über", "12", "x-y");
// Often ending in white space: such a text is the one the writer hands over unescaped.
const plain = fc
  .tuple(fc.array(fc.oneof(risky, word), { minLength: 1, maxLength: 4 }), fc.constantFrom("", " "), fc.constantFrom("", " ", "  "))
  .map(([parts, glue, end]) => escaped(parts.join(glue)) + end);
const inline = fc.oneof(
  { weight: 4, arbitrary: plain },
  word.map((text) => `*${text}*`),
  word.map((text) => `**${text}**`),
  // A character reference reads as a letter beside the mark, yet does not keep its run from
  // flanking; marks of one kind side by side; marks whose text ends in punctuation.
  fc
    .tuple(
      fc.constantFrom("", " &#65;", "&#65;", "**a**", "*a*"),
      fc.constantFrom("_", "__"),
      fc.oneof(word, fc.constantFrom("c!", "(b)")),
      fc.constantFrom(" ", "", "&#65;", "**a**"),
    )
    .map(([before, run, text, after]) => `${before}${run}${text}${run}${after}`),
  word.map((text) => `~~${text}~~`),
  word.map((text) => `<b>${text}</b>`),
  word.map((text) => `\`${text}\``),
  word.map((text) => `[${text}](u)`),
  // A text inside a mark or a link, before more inline content there.
  fc.tuple(word, plain, word).map(([first, text, last]) => `**${first}${text}\`${last}\`**`),
  fc.tuple(word, plain, word).map(([first, text, last]) => `[${first}${text}*${last}*](u)`),
  fc.constantFrom("Ops", "a", "x y").map((name) => `#tag[${name}]`),
);
// Runs, now and then one on a new line after a hard or a soft line break.
const runs = fc
  .array(fc.tuple(inline, fc.constantFrom("", "", "", "\\\n", "\n")), { minLength: 1, maxLength: 5 })
  .map((picked) => picked.map(([run, lineBreak]) => lineBreak + run).join(""));
const block = fc
  .tuple(fc.constantFrom("", "", "# ", "## ", "- ", "- [ ] ", "- [x] ", "1. ", "> ", "> - ", "> > ", "> # ", "> 1. ", "> - [ ] ", "- > ", "- - ", "1. > "), runs)
  // White space right after a marker makes an indented code block inside the item: a block of its own.
  .map(([opener, content]) => opener + (opener === "" ? content : content.replace(/^[ \t]+/, "")));
// A table's cell holds one line of runs.
const table = fc.array(inline, { minLength: 1, maxLength: 3 }).map((cell) => `| h | i |\n| - | - |\n| ${cell.join("")} | x |`);
const note = fc.array(fc.oneof({ weight: 5, arbitrary: block }, table), { minLength: 1, maxLength: 4 }).map((blocks) => blocks.join("\n\n"));

describe("joined text round trip", () => {
  it("parse → write → parse gives the same document, written the same way twice", () => {
    fc.assert(
      fc.property(note, (markdown) => {
        const trip = roundTrip(markdown);
        expect(trip.second).toStrictEqual(trip.first);
        expect(trip.again).toBe(trip.written);
      }),
      { numRuns: 1000 },
    );
  });

  // Cases the property found, and the ones it stands for: each reads back as it was read, written
  // with a backslash only where the joined text would be syntax.
  it.each([
    ["\\# **bold**", "\\# **bold**"],
    ["\\# `a`", "\\# `a`"],
    ["a\\\n\\# **b**", "a\\\n\\# **b**"],
    ["a\nb\n\\# **b**", "a\nb\n\\# **b**"],
    ["\\# \\\n\\# ", "\\# \\\n\\#"],
    ["\\> [a](u)a", "\\> [a](u)a"],
    ["\\- **b**", "\\- **b**"],
    ["\\+ **b**", "\\+ **b**"],
    ["1\\. **b**", "1\\. **b**"],
    ["2\\) `a`", "2\\) `a`"],
    ["\\- \\- \\-\t[a](u)", "\\- - -\t[a](u)"],
    ["\\---&#x20;", "\\--- "],
    ["a\\\n\\===&#x20;", "a\\\n\\=== "],
    ["\\`\\`\\`  *a*", "\\`\\`\\`  *a*"],
    ["\\~\\~\\~\\[ \\] *a*\\[ \\] ", "\\~\\~\\~\\[ ] *a*\\[ ]"],
    ["\\<\\!\\-\\- **a**", "\\<!-- **a**"],
    ["\\<div **b**", "\\<div **b**"],
    ["\\[x]: **b**", "\\[x]: **b**"],
    ["* \\[ ] *em*", "* \\[ ] *em*"],
    ["* \\[x] *em*", "* \\[x] *em*"],
    ["1. \\[ \\]  `a`#tag[Ops]", "1. \\[ ]  `a`#tag[Ops]"],
    ["# a \\#&#x20;", "# a \\# "],
    ["\\&amp\\;  **a**", "\\&amp;  **a**"],
    ["\\~a\\~  *a*", "\\~a\\~  *a*"],
    ["\\<b\\>\\[  **a**", "\\<b>\\[  **a**"],
    ["\\[\\]\\(u\\)  [a](u)", "\\[]\\(u)  [a](u)"],
    ["\\[a **b**]\\(u) **c**", "[a **b**]\\(u) **c**"],
    ["a \\` `x`", "a \\` `x`"],
    ["`a`\\`a \\\na", "`a`\\`a \\\na"],
    ["\\`a \\\n\\`#tag[Ops]", "\\`a \\\n\\`#tag[Ops]"],
    ["[a\\[  *a*](u)", "[a\\[  *a*](u)"],
    ["[a\\`\\# *a*](u)`a`", "[a\\`# *a*](u)`a`"],
    ["**a\\<\\!\\-\\- \\# `a`** \\-\\-\\>", "**a\\<!-- # `a`** -->"],
    ["| h | i |\n| - | - |\n| \\| *a* | x |", "| h      | i |\n| ------ | - |\n| \\| *a* | x |"],
    ["| h | i |\n| - | - |\n| [a\\|\\# *a*](u) | x |", "| h             | i |\n| ------------- | - |\n| [a\\|# *a*](u) | x |"],
    // A line break right before a chip stays a line break.
    ["a\\\n#tag[x]", "a\\\n#tag[x]"],
    ["a  \n**b**\\\n+num[1]", "a\\\n**b**\\\n+num[1]"],
    ["a\n#tag[x]", "a\n#tag[x]"],
    // An item that opens with a block other than a paragraph gains no empty first line.
    ["- > x", "* > x"],
    ["- - x", "* * x"],
    ["1.     x", "1. ```\n   x\n   ```"],
    ["- a\n- > x\n\n  b", "* a\n* > x\n\n  b"],
    // An "_" mark beside a letter is written with "*", which flanks it.
    ["&#65;_a_", "A*a*"],
    ["_a_&#65;", "*a*A"],
    ["&#65;__a__ b", "A**a** b"],
    ["_&#65;___&#65;__", "*A*__A__"],
    ["&#65;_a_**a**", "A*a***a**"],
    // A letter that would keep a mark's run from opening or closing is written as a character reference.
    ["**a`b`**&#65;", "**a`b`**&#x41;"],
    ["&#65;**.a**", "&#x41;**.a**"],
    ["_a._&#65;", "_a._&#x41;"],
    // Two marks of one kind side by side: the "_" one keeps its marker, the letter beside it is encoded.
    ["**a**__a__&#65;", "**a**__a__&#x41;"],
    ["&#65;__a__**b**", "&#x41;__a__**b**"],
    ["*a*_b_&#65;", "*a*_b_&#x41;"],
    // An "_" mark whose text ends in punctuation beside a "*" run keeps its "_" too.
    ["&#65;_c!_**a**", "&#x41;_c!_**a**"],
    ["**a**_.b_&#65;", "**a**_.b_&#x41;"],
    // A lone letter written as a character reference ends its mark in punctuation: the letter after
    // the mark is written as one too.
    ["**x*a*_b_&#99;**&#100;", "**x*a*_b_&#x63;**&#x64;"],
    // Strong text over emphasis and a line break after it is written as one mark, not two side by side.
    ["***a*\\\nb**", "***a*\\\nb**"],
    ["***a*\nb**", "***a*\nb**"],
    ["***a*.b**", "***a*.b**"],
    // Strong text or emphasis inside its own kind keeps both marks; an inner emphasis at its outer
    // one's edge takes the other marker, an inner mark after a letter has the letter encoded.
    ["**Note: call **init** before use**, always.", "**Note: call **init** before use**, always."],
    ["*a *b* c*", "*a *b* c*"],
    ["__a __b__ c__", "__a __b__ c__"],
    ["**a *b **c** d* e**", "**a *b **c** d* e**"],
    ["****a** b**", "****a** b**"],
    ["**a****a****a**", "**&#x61;**a**a**"],
    ["&#120;****a** b**", "&#x78;****a** b**"],
    ["**a **b****&#120;", "**a **b****&#x78;"],
    ["**a* b*", "*_a_ b*"],
    ["_a _b__", "_a *b*_"],
    // Counterexamples of the round trip above: a letter once became "*", the marks' extents crossed.
    ["**aa`a`***a*\na*a**a*", "\\**aa`a`***a*\na\\*a**a*"],
    ["**a****aa`a`****a***a*_c!_ ", "\\*\\*a\\*\\**_aa`a`\\*\\***a**_&#x61;*_c!_"],
    ["*a**(b)***", "*a*\\*(b)\\*\\*\\*"],
    ["**a\\# `a`**a\\# __a__", "\\*\\*a# `a`\\*\\*a# __a__"],
    ["**a\\# `a`***a*~~a~~**a**", "**a# `a`***a*~~a~~**&#x61;**"],
    // An empty item or quote ending a tight item's block before a paragraph keeps the item tight.
    ["1. - \n   x", "1. *\n   x"],
    ["- > \n  x", "* > <br />\n  x"],
    ["1. - - \n   x", "1. * -\n   x"],
    ["1. - a\n   - \n   x", "1. * a\n   *\n   x"],
    // An item that opens with a rule: its list takes the other bullet, with no "<br />" before the rule.
    ["- ***", "- ***"],
    ["- a\n- ***", "- a\n- ***"],
  ])("%j reads back the same, written as %j", (markdown, written) => {
    const trip = roundTrip(markdown);
    expect(trip.second).toStrictEqual(trip.first);
    expect(trip.written).toBe(`${written}\n`);
  });

  // Notes whose texts end in white space before more inline content, and that read back the same
  // already: written byte for byte as they were.
  it.each([
    ["#hashtag [x] **b**", "#hashtag [x] **b**"],
    ["about ~5 **b**", "about ~5 **b**"],
    ["\\--- **b**", "--- **b**"],
    ["1 apple and 2 pears **b**", "1 apple and 2 pears **b**"],
    ["a - b + c > d **e**", "a - b + c > d **e**"],
    ["a < b **c**", "a < b **c**"],
    ["a \\` **b**", "a ` **b**"],
    ["\\[ ] not a task **b**", "[ ] not a task **b**"],
    ["- [ ] task *em*", "* [ ] task *em*"],
    ["> quote **b**", "> quote **b**"],
    ["# a # **b**", "# a # **b**"],
    ["## Heading with **bold** and `code`", "## Heading with **bold** and `code`"],
    ["a  \\\nb", "a  \\\nb"],
    ["line one\nline two **b**", "line one\nline two **b**"],
    ["[link](u) and **b**", "[link](u) and **b**"],
    ["1. one **b**\n2. two", "1. one **b**\n2. two"],
    ["a ~~strike~~ b", "a ~~strike~~ b"],
    ["a | b **c**", "a | b **c**"],
    ["#tag[Ops] and **b**", "#tag[Ops] and **b**"],
    ["\\# #tag[x]", "\\# #tag[x]"],
    ["#x #tag[a]", "\\#x #tag[a]"],
    ["a&#tag[x]", "a&#tag[x]"],
    ["a _b_ c __d__", "a _b_ c __d__"],
    ["**a**_b_ `c`__d__", "**a**_b_ `c`__d__"],
    ["- a\n\n  > x", "* a\n\n  > x"],
    ["***a*b**", "***a*****b**"],
    ["- [ ] > x", "* [ ] \\> x"],
  ])("%j is written as before, %j", (markdown, written) => {
    expect(roundTrip(markdown).written).toBe(`${written}\n`);
  });
});
