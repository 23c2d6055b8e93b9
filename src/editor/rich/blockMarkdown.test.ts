// The Markdown kept per top-level block is the Markdown of the whole document: for notes made of
// blocks that the writer joins in its own ways, and after a burst of typing, whose report and
// flush hand over exactly what the writer makes of the final document.
import fc from "fast-check";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { awkwardBlocks } from "../../testing/markdownBlocks";
import { BlockMarkdown } from "./blockMarkdown";

// Blocks whose writing depends on their neighbours or on their place in the note.
const blocks = awkwardBlocks;

let editor: HeadlessEditor;
beforeAll(async () => {
  editor = await headlessEditor("");
});
afterAll(() => editor.destroy());

describe("Markdown per block", () => {
  it("equals the whole document's Markdown for any sequence of blocks", () => {
    fc.assert(
      fc.property(fc.array(fc.constantFrom(...blocks), { maxLength: 8 }), (picked) => {
        const doc = editor.read(picked.join("\n\n"));
        expect(new BlockMarkdown(editor.write).write(doc)).toBe(editor.write(doc));
      }),
      { numRuns: 300 },
    );
  });

  // Long bullet lists are kept in runs of items; items that change how the list is written.
  const items = ["- item", "- [ ] task", "- [x] done", "- a\n  - nested\n    - deeper", "- ***", "-", "- para\n\n  second", "- ```\n  code\n  ```", "- *em* #tag[t]", "+ other bullet"];

  it("equals the whole document's Markdown for long lists of any items", () => {
    fc.assert(
      fc.property(fc.array(fc.constantFrom(...items), { minLength: 30, maxLength: 120 }), fc.constantFrom("\n", "\n\n"), (picked, gap) => {
        const doc = editor.read(`# Long\n\n${picked.join(gap)}\n\ntail`);
        const store = new BlockMarkdown(editor.write);
        expect(store.write(doc)).toBe(editor.write(doc));
        expect(store.write(doc)).toBe(editor.write(doc));
      }),
      { numRuns: 150 },
    );
  });

  it.each([
    ["between two blocks", "a\n\n<!--tsl-block-cut-->\n\n- b"],
    ["in a code block", "a\n\n```\nb\n\n<!--tsl-block-cut-->\n\nc\n```\n\n- d"],
  ])("equals the whole document's Markdown for a note that holds the text between the blocks it writes at once: %s", (_where, markdown) => {
    const doc = editor.read(markdown);
    expect(new BlockMarkdown(editor.write).write(doc)).toBe(editor.write(doc));
  });

  it("writes again only the blocks an edit made, and stays equal to the whole", () => {
    const written: number[] = [];
    const store = new BlockMarkdown((doc) => {
      written.push(doc.childCount);
      return editor.write(doc);
    });
    const doc = editor.read("- a\n- b\n\npara\n\n* c\n\n# end");
    store.write(doc);
    written.length = 0;
    const para = doc.child(1);
    const edited = doc.replace(doc.child(0).nodeSize + 1, doc.child(0).nodeSize + para.nodeSize - 1, editor.read("para!").firstChild!.slice(0));
    expect(store.write(edited)).toBe(editor.write(edited));
    // The paragraph alone (with the empty paragraph the writer leaves out).
    expect(written).toStrictEqual([2]);
  });

  it("writes again only a run of a long list's items when one of them changes", () => {
    let itemsWritten = 0;
    const store = new BlockMarkdown((doc) => {
      itemsWritten += doc.firstChild!.childCount;
      return editor.write(doc);
    });
    const doc = editor.read(Array.from({ length: 400 }, (_, i) => `- item ${i}`).join("\n"));
    store.write(doc);
    itemsWritten = 0;
    const at = doc.resolve(doc.content.size - 3);
    const edited = doc.replace(at.pos, at.pos, editor.read("x").firstChild!.slice(0));
    expect(store.write(edited)).toBe(editor.write(edited));
    expect(itemsWritten).toBeGreaterThan(0);
    expect(itemsWritten).toBeLessThan(100);
  });
});

describe("reports after typing", () => {
  let typing: HeadlessEditor;
  beforeEach(async () => {
    vi.useFakeTimers();
    const items = Array.from({ length: 300 }, (_, i) => `${"  ".repeat(i % 3)}- item ${i}`).join("\n");
    typing = await headlessEditor(`# Title\n\n${items}\n\n1. first\n2. second\n\nend`);
  });
  afterEach(async () => {
    await typing.destroy();
    vi.useRealTimers();
  });

  it("hand over, after a pause, what the writer makes of the final document", async () => {
    typing.cursorAfter("item 150");
    typing.type(" more #tag[x]");
    typing.press("Enter");
    typing.cursorAfter("Title");
    typing.type(" two");
    typing.cursorAfter("second");
    typing.type("ly");
    await vi.advanceTimersByTimeAsync(200);
    expect(typing.changes.at(-1)).toBe(typing.write(typing.view.state.doc));
    expect(typing.changes).toHaveLength(1);
  });

  it("hand over the last key at a flush right after it", async () => {
    typing.cursorAfter("item 10");
    typing.type("abc");
    await vi.advanceTimersByTimeAsync(200);
    typing.type("d");
    typing.session.reports.flush();
    expect(typing.changes.at(-1)).toBe(typing.write(typing.view.state.doc));
    expect(typing.changes.at(-1)).toContain("item 10abcd");
  });
});
