// The quick writer writes every block it takes exactly as the framework's writer with the rich
// view's rules writes it alone in a note, and takes the commonest blocks of a big note: blocks
// are made straight in the schema, with the characters, marks, chips and shapes that the writer
// escapes or joins in ways of its own, as typing can make them and as reading gives them.
import { schemaCtx } from "@milkdown/kit/core";
import type { Mark, Node as ProseNode, Schema } from "@milkdown/kit/prose/model";
import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { awkwardBlocks } from "../../testing/markdownBlocks";
import { BlockMarkdown } from "./blockMarkdown";
import { quickBlock } from "./quickBlocks";

let editor: HeadlessEditor;
let schema: Schema;
beforeAll(async () => {
  editor = await headlessEditor("");
  schema = editor.editor.action((ctx) => ctx.get(schemaCtx));
});
afterAll(() => editor.destroy());

/** What the writer makes of the block alone in a note. */
function written(block: ProseNode): string {
  const alone = schema.nodes.doc!.create(null, [block, schema.nodes.paragraph!.create()]);
  return editor.write(alone).replace(/\n$/, "");
}

// Characters the writer escapes, joins or reads in ways of its own, among plain ones.
const character = fc.constantFrom(
  ..."aZé1 ,.;'\"()?-",
  ..."*_#`~[]!<>&\\|:@=+\t",
  "w",
  "www.",
  "1.",
  "2)",
  "  ",
);
const words = fc.array(character, { minLength: 1, maxLength: 6 }).map((parts) => parts.join(""));
// Mostly words the writer leaves alone, now and then ones it escapes or reads otherwise at some places.
const plainWords = fc.oneof(
  { weight: 4, arbitrary: fc.constantFrom("word", "Über", "a b", "x-y", "item 1.1", "it's (so)", "q?", "a.b") },
  { weight: 1, arbitrary: fc.constantFrom("(so)", "12", "www.x", "end ", " lead") },
);
const anyWords = fc.oneof({ weight: 3, arbitrary: plainWords }, { weight: 1, arbitrary: words });
const url = fc.constantFrom("https://example.org/1", "u", "/x?a=b#c", "a b", "x(y)", "mailto:word", "https://www.x.org/_~", "");

const mark = (unmarked = 8): fc.Arbitrary<Mark | null> =>
  fc.oneof(
    { weight: unmarked, arbitrary: fc.constant(null) },
    fc.constantFrom("*", "_").map((marker) => schema.marks.strong!.create({ marker })),
    fc.constantFrom("*", "_").map((marker) => schema.marks.emphasis!.create({ marker })),
    fc.constant(schema.marks.inlineCode!.create()),
    fc.tuple(url, fc.constantFrom(null, "t")).map(([href, title]) => schema.marks.link!.create({ href, title })),
    fc.constant(schema.marks.strike_through!.create()),
  );

// The note syntax's chips, as reading makes them.
const chip = () => fc.constantFrom("#tag[Ops]", "#tag[a b]", "=sum[0]", "+num[3]").map((marker) => editor.read(marker).firstChild!.firstChild!);

const inline = () =>
  fc.oneof(
    { weight: 4, arbitrary: fc.tuple(anyWords, mark()).map(([text, made]) => schema.text(text, made ? [made] : [])) },
    fc.tuple(anyWords, mark(), mark()).map(([text, a, b]) => schema.text(text, [a, b].filter((made): made is Mark => made !== null))),
    chip(),
    fc.constant(schema.nodes.hardbreak!.create()),
  );
const line = () => fc.array(inline(), { minLength: 0, maxLength: 5 });

// A line as most of a note's lines are: plain words between marks.
const plainLine = () =>
  fc
    .array(fc.tuple(plainWords, mark(24)), { minLength: 1, maxLength: 3 })
    .map((runs) => runs.flatMap(([text, made], index) => [...(index > 0 ? [schema.text(" ")] : []), schema.text(text, made ? [made] : [])]));
const paragraph = () =>
  fc.oneof(line(), plainLine()).map((content) => schema.nodes.paragraph!.create(null, content));
const heading = () =>
  fc.tuple(fc.integer({ min: 1, max: 6 }), line()).map(([level, content]) => schema.nodes.heading!.create({ level }, content));
const quote = () =>
  fc.array(paragraph(), { minLength: 1, maxLength: 2 }).map((content) => schema.nodes.blockquote!.create(null, content));
const code = () =>
  fc
    .tuple(fc.constantFrom("", "js", "c++", "a b", "x`"), fc.constantFrom("", "const a = 1;", "a\n\nb", "``` x", "~~~\n#", "  lead"))
    .map(([language, text]) => schema.nodes.code_block!.create({ language }, text === "" ? [] : [schema.text(text)]));

/** A bullet list up to `depth` levels deep; a plain one's items open with plain words and hold
 * nothing but a list after them, as most lists are. */
const list = (depth: number, plain: boolean): fc.Arbitrary<ProseNode> =>
  fc
    .tuple(fc.array(item(depth, plain), { minLength: 1, maxLength: 3 }), fc.boolean())
    .map(([items, spread]) => schema.nodes.bullet_list!.create({ spread }, items));
const item = (depth: number, plain: boolean): fc.Arbitrary<ProseNode> =>
  fc
    .tuple(
      plain
        ? plainLine().map((content) => schema.nodes.paragraph!.create(null, content))
        : fc.oneof(paragraph(), fc.constant(schema.nodes.hr!.create()), code()),
      depth > 1 ? fc.option(list(depth - 1, plain), { freq: 2 }) : fc.constant(null),
      plain ? fc.constant(null) : fc.option(paragraph(), { freq: 3 }),
      fc.constantFrom(null, true, false),
      fc.boolean(),
    )
    .map(([opening, nested, more, checked, spread]) =>
      schema.nodes.list_item!.create({ checked, spread, label: "•", listType: "bullet" }, [opening, nested, more].filter((node): node is ProseNode => node !== null)),
    );

// Made once the schema is there.
const block = () => fc.oneof(paragraph(), heading(), quote(), code(), list(3, false), list(3, true));

describe("the quick writer", () => {
  it("writes every block it takes as the writer does", () => {
    const taken = new Map<string, number>();
    fc.assert(
      fc.property(block(), (made) => {
        const quick = quickBlock(made);
        if (quick === null) return;
        const kind = made.type.name === "bullet_list" && quick.includes("\n  ") ? "nested list" : made.type.name;
        taken.set(kind, (taken.get(kind) ?? 0) + 1);
        expect(quick).toBe(written(made));
      }),
      { numRuns: 4000 },
    );
    // Not a test of nothing: every kind of block it takes comes often enough among the awkward ones.
    for (const kind of ["heading", "paragraph", "blockquote", "code_block", "bullet_list", "nested list"]) {
      expect(taken.get(kind) ?? 0, kind).toBeGreaterThan(20);
    }
  });

  const common = [
    "## Section 1",
    "Some **bold** text, a [link](https://example.org/1), `code` and #tag[topic1] in paragraph 1, long enough to wrap.",
    "*Words* at the start, and some *at the end*",
    "- item 1.1\n  - [ ] task 1.2\n  - [x] done 1.3",
    "- a\n\n- b\n  - c",
    "> quoted 1",
    "```js\nconst value1 = 1;\n```",
    "```\n```",
  ];

  it.each(common)("takes %j and writes it as the writer does", (markdown) => {
    const made = editor.read(markdown).firstChild!;
    expect(quickBlock(made)).toBe(written(made));
  });

  it("keeps the whole note's Markdown the writer's for any sequence of blocks", () => {
    fc.assert(
      fc.property(fc.array(fc.constantFrom(...awkwardBlocks, ...common), { maxLength: 8 }), (picked) => {
        const doc = editor.read(picked.join("\n\n"));
        expect(new BlockMarkdown(editor.write, quickBlock).write(doc)).toBe(editor.write(doc));
      }),
      { numRuns: 300 },
    );
  });
});
