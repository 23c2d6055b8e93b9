// The rich editor's operations for the note editor, on the headless editor.
import { afterEach, describe, expect, it } from "vitest";
import { AllSelection, TextSelection } from "@milkdown/kit/prose/state";
import { headlessEditor, type HeadlessEditor, type HeadlessOptions } from "../../testing/headlessEditor";
import { richOperations } from "./richOperations";
import { hitBlock } from "./searchHitFlash";

let open: HeadlessEditor | null = null;
async function over(stored: string, options?: HeadlessOptions) {
  open = await headlessEditor(stored, options);
  return { editor: open, ops: richOperations(() => open!.editor) };
}
afterEach(async () => {
  await open?.destroy();
  open = null;
  document.querySelectorAll(".tsl-search-hit-flash").forEach((band) => band.remove());
});

const selectAll = (editor: HeadlessEditor) => editor.view.dispatch(editor.view.state.tr.setSelection(new AllSelection(editor.view.state.doc)));

describe("selection as Markdown", () => {
  it("writes the selected blocks, chips as markers, and deletes them on extract", async () => {
    const { editor, ops } = await over("keep\n\n* one #tag[a]\n* two");
    const { doc } = editor.view.state;
    const listEnd = 6 + doc.child(1).nodeSize;
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.between(doc.resolve(7), doc.resolve(listEnd - 1))));
    expect(ops.serializeSelection()).toBe("* one #tag[a]\n* two");
    expect(ops.hasSecretsInSelection()).toBe(false);
    expect(ops.extractSelection()).toStrictEqual({ extracted: "* one #tag[a]\n* two", remaining: "keep\n" });
  });

  it("leaves the rows a filter hides out of what it writes, and in the note on extract", async () => {
    const filters = { "li/h:#Shop": { tags: ["a"], not: [], match: "any", boxes: "all", text: "" } };
    const { editor, ops } = await over("* Shop\n  * one #tag[a]\n  * two\n", { viewState: JSON.stringify({ filters_enabled: true, filters }) });
    selectAll(editor);
    expect(ops.serializeSelection()).toBe("* Shop\n  * one #tag[a]");
    expect(ops.extractSelection()).toStrictEqual({ extracted: "* Shop\n  * one #tag[a]", remaining: "* two\n" });
  });

  it.each([
    ["a whole paragraph between two", "keep\n\none two\n\nlast", "one two", "one two", "keep\n\nlast\n"],
    ["the last paragraph", "keep\n\none", "one", "one", "keep\n"],
    ["all a list item holds", "* a\n* one\n* b", "one", "* one", "* a\n*\n* b\n"],
    ["part of a paragraph", "keep one two", "one", "one", "keep  two\n"],
    ["all the note holds", "one", "one", "one", ""],
  ])("leaves no HTML in the note after extracting %s", async (_name, stored, text, extracted, remaining) => {
    const { editor, ops } = await over(stored);
    let from = -1;
    editor.view.state.doc.descendants((node, pos) => {
      const at = node.isText ? node.text!.indexOf(text) : -1;
      if (from < 0 && at >= 0) from = pos + at;
    });
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.create(editor.view.state.doc, from, from + text.length)));
    expect(ops.extractSelection()).toStrictEqual({ extracted, remaining });
  });

  it("answers nothing for an empty selection outside a page selection", async () => {
    const { ops } = await over("text");
    expect(ops.hasSelection()).toBe(false);
    expect(ops.serializeSelection()).toBeNull();
    expect(ops.extractSelection()).toBeNull();
  });
});

describe("inserting Markdown", () => {
  it.each([
    [1, "# New\n\nfirst\n\nsecond\n"],
    [3, "first\n\n# New\n\nsecond\n"],
  ])("at %i goes before the block at its start, else after it", async (position, written) => {
    const { editor, ops } = await over("first\n\nsecond");
    ops.insertMarkdownAt(position, "# New");
    expect(editor.markdown()).toBe(written);
  });
});

describe("checklists", () => {
  it("wraps plain paragraphs in a bullet list of unchecked items, and then changes nothing", async () => {
    const { editor, ops } = await over("one\n\ntwo");
    selectAll(editor);
    expect(ops.turnSelectionIntoChecklist()).toBe(true);
    expect(editor.markdown()).toBe("* [ ] one\n* [ ] two\n");
    selectAll(editor);
    expect(ops.turnSelectionIntoChecklist()).toBe(false);
  });

  it("gives the items of a list without boxes an unchecked one", async () => {
    const { editor, ops } = await over("* a\n* [x] b");
    selectAll(editor);
    expect(ops.turnSelectionIntoChecklist()).toBe(true);
    expect(editor.markdown()).toBe("* [ ] a\n* [x] b\n");
  });
});

describe("navigation", () => {
  it("finds the block of the n-th hit, the first when there are fewer, none when absent", async () => {
    const { editor } = await over("# Aa\n\naaaa and AA\n\n* last aa");
    const dom = editor.view.dom;
    const blocks = [0, 1, 2, 3, 9].map((n) => hitBlock(dom, "aa", n)?.tagName);
    expect(blocks).toStrictEqual(["H1", "P", "P", "P", "H1"]);
    expect(hitBlock(dom, "aa", 4)?.closest("li")).not.toBeNull();
    expect(hitBlock(dom, "zz", 0)).toBeNull();
  });

  it("flashes the hit's block and puts the cursor at a heading by its collapsed text", async () => {
    const { editor, ops } = await over("intro\n\n## Plans   for  May\n\ntext");
    ops.navigateToHit("text", 0);
    expect(document.querySelector<HTMLElement>(".tsl-search-hit-flash")!.dataset.hitText).toBe("text");
    ops.scrollToHeading("Plans for May");
    expect(editor.view.state.selection.$from.parent.type.name).toBe("heading");
    ops.scrollToHeading("Missing");
    expect(editor.view.state.selection.$from.parent.type.name).toBe("heading");
  });
});
