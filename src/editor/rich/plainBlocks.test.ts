// The quicker reader gives the Markdown tokeniser's tree for any text: the blocks it makes
// itself, the runs it hands to the tokeniser, and the lists it joins across its cuts.
import fc from "fast-check";
import remarkGfm from "remark-gfm";
import remarkParse from "remark-parse";
import { unified } from "unified";
import { remarkCtx, schemaCtx } from "@milkdown/kit/core";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { ParserState } from "@milkdown/kit/transformer";
import type { Root } from "mdast";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { awkwardBlocks } from "../../testing/markdownBlocks";
import { markerReadingsKey, type MarkerReading } from "../chips/markerSyntax";
import { readPlainBlocks } from "./plainBlocks";

const tokeniser = unified().use(remarkParse).use(remarkGfm);
const tokenise = (markdown: string) => tokeniser.parse(markdown);

// Mostly plain words, items and steps, with now and then one the quick blocks must leave alone.
const rare = <T,>(plain: fc.Arbitrary<T>, other: fc.Arbitrary<T>) => fc.oneof({ weight: 20, arbitrary: plain }, { weight: 1, arbitrary: other });
const words = fc.array(
  rare(
    fc.constantFrom("item", "a", "Über", "words", "12", "x-y", "(note)", "it's", "end.", "why?", "a,b;c", "ü"),
    fc.constantFrom("www.example", "*", "[x]", "#tag[a]", "a:b", "<b>", "&amp;", "`c`", "", " ", "\t", "_a_", "~", "$x$", "@rel", "#"),
  ),
  { minLength: 1, maxLength: 4 },
).map((picked) => picked.join(" "));
const list = fc
  .array(
    fc.record({
      step: rare(fc.integer({ min: -3, max: 1 }), fc.constant(2)),
      marker: rare(fc.constantFrom("- ", "- [ ] ", "- [x] "), fc.constantFrom("* ", "+ ", "-  ", "1. ", "-\t", "", "> ", "- [X] ", "- [y] ")),
      words,
    }),
    { minLength: 1, maxLength: 8 },
  )
  .map((lines) => {
    let depth = -1;
    return lines
      .map((line) => {
        depth = Math.max(0, depth + line.step);
        return `${"  ".repeat(depth)}${line.marker}${line.words}`;
      })
      .join("\n");
  });
const codeLine = fc.constantFrom("const a = 1;", "", "  indented", "\ttab", "```js", "~~~", "# not a heading", "- not a list", "    ```");
const block = fc.oneof(
  list,
  fc.tuple(fc.integer({ min: 1, max: 7 }), words).map(([depth, text]) => `${"#".repeat(depth)} ${text}`),
  words.map((text) => `> ${text}`),
  fc.tuple(fc.constantFrom("", "js", "c++", "a b"), fc.array(codeLine, { maxLength: 4 }), fc.constantFrom("```", "````", "")).map(([lang, lines, close]) =>
    [`\`\`\`${lang}`, ...lines, close].join("\n"),
  ),
  words,
  fc.constantFrom(...awkwardBlocks),
);
const note = (blocks: fc.Arbitrary<string>) =>
  fc.tuple(fc.constantFrom("", "\n"), fc.array(fc.tuple(blocks, fc.constantFrom("\n\n", "\n", "\n\n\n")), { minLength: 1, maxLength: 8 })).map(
    ([lead, picked]) => lead + picked.map(([b, gap]) => b + gap).join(""),
  );
const text = note(block);

// A paragraph's line: words, marks, code, links and markers, side by side or apart, with now and
// then a piece that reads otherwise next to them.
const inline = rare(
  fc.oneof(
    words,
    fc.tuple(fc.constantFrom("**", "*", "__", "_"), words).map(([mark, inner]) => `${mark}${inner}${mark}`),
    fc.constantFrom("`code`", "`a*b*`", "`#tag[x]`", "`[a](b)`", "`<b> $x$`", "`x y`"),
    fc.tuple(words, fc.constantFrom("https://example.org/1", "/a_b", "note.md#top", "a~b?c=1")).map(([label, url]) => `[${label}](${url})`),
    fc.constantFrom("#tag[topic1]", "#tag[Über]", "+num[3]", "=sum[0]", "[bracketed words]", "(in brackets)"),
  ),
  fc.constantFrom("*", "**", "_", "`", "``", "[", "]", "[a](b c)", "[a][b]", "![a](b)", "www.x", "a_b_", "1.", "#tag[]", "#tag[a b]", "@rel[x]", "\\*", "<b>", "a:b", "~x~", "$x$", "# "),
);
const separator = fc.constantFrom(" ", " ", "", ", ", ". ", " (", ") ", "'");
const paragraph = fc
  .tuple(inline, fc.array(fc.tuple(separator, inline), { maxLength: 6 }))
  .map(([head, tail]) => head + tail.map(([gap, piece]) => gap + piece).join(""));

describe("the quick block reader", () => {
  it("gives the tokeniser's tree for any sequence of blocks", () => {
    fc.assert(
      fc.property(text, (markdown) => {
        expect(readPlainBlocks(markdown, tokenise)).toStrictEqual(tokenise(markdown));
      }),
      { numRuns: 1500 },
    );
  });

  describe("with the editor's own tokeniser and its markers", () => {
    let editor: HeadlessEditor;
    let tokenise: (markdown: string) => Root;
    let markers: MarkerReading<unknown>[];
    beforeAll(async () => {
      editor = await headlessEditor("");
      const remark = editor.editor.action((ctx) => ctx.get(remarkCtx)).freeze();
      tokenise = (markdown) => remark.parse(markdown);
      markers = (remark.data() as Record<string, MarkerReading<unknown>[]>)[markerReadingsKey]!;
    });
    afterAll(() => editor.destroy());

    // The note syntax's readers of blocks in sequence (snippets, entry cards) around quick blocks,
    // and the blocks the framework's transforms change: every transform runs where it did.
    const sequenced = fc.constantFrom("::: snippet", ":::", "***", "### Bob #ref[b]", "**Notes:** words", "1. one\n2. two", "two\nlines", "a  \nbreak", "<br />", "[a]\n\n[a]: /x", "&#35;tag[topic1] &#x3D;sum[1]", "\\#tag[topic2]");
    it("reads any note to the framework reader's document", () => {
      const framework = editor.editor.action((ctx) => ParserState.create(ctx.get(schemaCtx), ctx.get(remarkCtx)));
      const json = (doc: ProseNode) => doc.toJSON() as unknown;
      fc.assert(
        fc.property(note(fc.oneof({ weight: 3, arbitrary: paragraph }, { weight: 1, arbitrary: block }, { weight: 2, arbitrary: sequenced })), (markdown) => {
          expect(json(editor.read(markdown))).toStrictEqual(json(framework(markdown)));
        }),
        { numRuns: 1000 },
      );
    });

    it("gives its tree for any note of paragraphs and other blocks", () => {
      expect(markers.map((reading) => reading.marker)).toContain("#tag");
      fc.assert(
        fc.property(note(fc.oneof({ weight: 3, arbitrary: paragraph }, { weight: 1, arbitrary: block })), (markdown) => {
          expect(readPlainBlocks(markdown, tokenise, markers)).toStrictEqual(tokenise(markdown));
        }),
        { numRuns: 1500 },
      );
    });
  });

  it.each([
    ["an indented first item with a sibling at the margin", "  - item\n\n- item\n\n# item\n\n"],
    ["an item too little indented to nest, and a change of bullet", "-  item\n  - item\n  * item\n- item\n- item\n\n> item\n\n"],
    ["an empty item after a blank line", "- item\n\n- \t\n- www.example\n\n```\n```\n\n"],
    ["a fence left open in a nested item", "```\n\n\n```\n- not a list\n    ```\n- not a list\n\n\nplain text\n\n"],
  ])("reads lists it cannot follow as the tokeniser does: %s", (_what, markdown) => {
    expect(readPlainBlocks(markdown, tokenise)).toStrictEqual(tokenise(markdown));
  });

  it.each([
    ["a nested list of plain items", "- one\n  - [ ] two\n    - three\n- [x] four\n", 0],
    ["a heading, a quote and code", "## Title\n\n> quoted words\n\n```js\nconst a = 1;\n```\n", 0],
    ["a paragraph between quick blocks", "# Head\n\nSome **bold** text\n\n- item\n", 0],
    ["a paragraph of two lines", "# Head\n\nSome **bold**\ntext\n\n- item\n", 1],
    ["a list the cut splits, read in two ways", "- plain\n- with `code`\n- plain again\n", 1],
    ["a note that defines a link", "# Head\n\n[a]: https://example.org\n", 1],
  ])("leaves the tokeniser only what it must: %s", (_what, markdown, calls) => {
    let called = 0;
    const tree = readPlainBlocks(markdown, (part) => {
      called += 1;
      return tokenise(part);
    });
    expect(tree).toStrictEqual(tokenise(markdown));
    expect(called).toBe(calls);
  });
});
