// A note read in pieces is the note read whole: for any sequence of blocks, cut wherever the
// cutter allows, and for the blocks that run over blank lines or that a later line can change.
import fc from "fast-check";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { awkwardBlocks } from "../../testing/markdownBlocks";
import { markdownChunks } from "./markdownChunks";
import { appendBlocks } from "./progressiveOpen";

// Besides those (but for definitions, which leave a note uncut), blocks that run over blank
// lines, that a following line may continue, or that open the text in ways a cut could split.
const blocks = [
  ...awkwardBlocks.filter((block) => !block.includes("]:")),
  "- x\n  - y\n    - z\n- w",
  "- a\nlazy line\n- b",
  "- a\n\n  more of a\n- b",
  "  - indented first item\n\n- its sibling",
  "   1. indented\n\n2. sibling",
  "-  wide item\n  - sibling, not nested\n  * a new list\n- and another",
  "- a\n  ```\n  code\n\n  more\n  ```\n- b",
  "Setext\n---",
  "```js\ncode\n\n- not a list\n\n# not a heading\n```",
  "````\n```\n\nstill code\n````",
  "~~~\n\nplain\n~~~",
  "   ```\n\n   indented fence\n   ```",
  "    indented code\n\n    - more code",
  "> lazy\nquote",
  "$$\nx^2\n\ny^2\n$$",
  "$$x$$ inline",
  "<div>\n- in html\n- too",
  "- a\n  <div>\n- b",
  "<div>\n```\n\ntext after html\n```",
  "<span>inline</span> text\n- a",
  "<!-- a comment\n\n- not a list\n\n-->",
  "<pre>\n\n# pre\n\n</pre>",
];

const withoutIds = (node: ProseNode): unknown =>
  JSON.parse(JSON.stringify(node.toJSON()), (key, value: unknown) => (key === "id" ? undefined : value));

let editor: HeadlessEditor;
beforeAll(async () => {
  editor = await headlessEditor("");
});
afterAll(() => editor.destroy());

/** The text read in the pieces the cutter makes when it cuts wherever it may. */
function readInPieces(text: string): { doc: ProseNode; pieces: number } {
  const [first, ...rest] = markdownChunks(text, 0, 0);
  const read: ProseNode[] = [];
  appendBlocks(read, editor.read(first!.text), false);
  for (const chunk of rest) appendBlocks(read, editor.read(chunk.text), chunk.continuesList);
  return { doc: editor.read("").type.create(null, read), pieces: rest.length + 1 };
}

describe("a note read in pieces", () => {
  it("gives the blocks and the Markdown of the note read whole", () => {
    fc.assert(
      fc.property(fc.constantFrom("", "\n\n"), fc.array(fc.constantFrom(...blocks), { maxLength: 14 }), fc.constantFrom("\n\n", "\n"), (lead, picked, gap) => {
        const text = lead + picked.join(gap);
        const whole = editor.read(text);
        const { doc } = readInPieces(text);
        expect(withoutIds(doc)).toStrictEqual(withoutIds(whole));
        expect(editor.write(doc)).toBe(editor.write(whole));
      }),
      { numRuns: 300 },
    );
  });

  it("puts the items of a long bullet list back into one list, loose or tight as the whole", () => {
    for (const [text, spread] of [
      [Array.from({ length: 60 }, (_, i) => `${"  ".repeat(i % 4)}- item ${i}`).join("\n"), false],
      [`- loose\n\n${Array.from({ length: 60 }, (_, i) => `- item ${i}`).join("\n")}`, true],
    ] as const) {
      const { doc, pieces } = readInPieces(text);
      expect(pieces).toBeGreaterThan(10);
      expect(doc.childCount).toBe(1);
      expect(doc.firstChild!.attrs.spread).toBe(spread);
      expect(withoutIds(doc)).toStrictEqual(withoutIds(editor.read(text)));
    }
  });

  // Where the cutter must not cut, or stops cutting.
  const uncut: [string, string][] = [
    ["a link defined below", "[a] and [b]\n\npara\n\n[a]: /x"],
    ["a footnote defined below", "a[^1]\n\npara\n\n[^1]: note"],
    ["a fence whose text holds blank lines", "```\none\n\ntwo\n```"],
    ["a comment whose text holds blank lines", "<!--\none\n\ntwo\n-->"],
    ["a math block whose text holds blank lines", "$$\none\n\ntwo\n$$"],
    ["a loose list", "- one\n\n- two\n\n- three"],
    ["an ordered list", "1. one\n2. two\n3. three"],
    ["an indented fence inside a list item", "- item\n  ```\n\nstill code?\n\n  ```\n\npara\n\nmore"],
    ["a list with an empty item", "- item\n\n-\n\n- item\n\npara"],
    ["a fence inside a nested list item", "- item\n    ```\n- item\n\npara\n\nmore"],
  ];
  it.each(uncut)("is not cut inside %s", (_what, text) => {
    expect(markdownChunks(text, 0, 0)).toHaveLength(1);
  });

  it("is cut no sooner than the sizes asked for, and the pieces make up the text", () => {
    const text = Array.from({ length: 200 }, (_, i) => `Paragraph ${i} of the note.`).join("\n\n");
    const chunks = markdownChunks(text, 500, 1000);
    expect(chunks.map((chunk) => chunk.text).join("")).toBe(text);
    expect(chunks[0]!.text.length).toBeGreaterThanOrEqual(500);
    expect(chunks[0]!.text.length).toBeLessThan(600);
    for (const chunk of chunks.slice(1, -1)) expect(chunk.text.length).toBeGreaterThanOrEqual(1000);
  });
});
