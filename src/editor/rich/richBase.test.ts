// Heading ids and ordered-list labels, kept by plug-ins that look only at what changed, come out
// as a walk over the whole document gives them: at open, after typing, deleting and inserting.
import { afterEach, describe, expect, it } from "vitest";
import { TextSelection } from "@milkdown/kit/prose/state";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { richOperations } from "./richOperations";

let open: HeadlessEditor[] = [];
async function editorOver(stored: string) {
  const editor = await headlessEditor(stored);
  open.push(editor);
  return editor;
}
afterEach(async () => {
  for (const editor of open) await editor.destroy();
  open = [];
});

const ids = (editor: HeadlessEditor) => {
  const found: string[] = [];
  editor.view.state.doc.descendants((node) => {
    if (node.type.name === "heading") found.push(node.attrs.id as string);
  });
  return found;
};
const labels = (editor: HeadlessEditor) => {
  const found: string[] = [];
  editor.view.state.doc.descendants((node) => {
    if (node.type.name === "list_item" && node.attrs.listType === "ordered") found.push(node.attrs.label as string);
  });
  return found;
};

describe("heading ids", () => {
  it("are set while the note is read, repeated ones numbered, empty headings left without", async () => {
    const editor = await editorOver("# A\n\n## a\n\n#\n\n- # In list\n\n# b  c\n\n# A");
    expect(ids(editor)).toStrictEqual(["a", "a-#2", "", "in-list", "b-c", "a-#3"]);
    expect(editor.view.dom.querySelector("h2")!.id).toBe("a-#2");
  });

  it("follow typing in a heading, and the numbers after it follow too", async () => {
    const editor = await editorOver("# A\n\ntext\n\n# A\n\n# A");
    editor.cursorAfter("A");
    editor.type("x");
    expect(ids(editor)).toStrictEqual(["ax", "a", "a-#2"]);
  });

  it("renumber when a heading goes or a pasted one repeats an id", async () => {
    const editor = await editorOver("# A\n\n# A\n\n# B");
    const first = editor.view.state.doc.firstChild!;
    editor.view.dispatch(editor.view.state.tr.delete(0, first.nodeSize));
    expect(ids(editor)).toStrictEqual(["a", "b"]);
    richOperations(() => editor.editor).insertMarkdownAt(0, "# B\n\n# A");
    expect(ids(editor)).toStrictEqual(["b", "a", "a-#2", "b-#2"]);
  });

  it("leave a typed paragraph elsewhere alone", async () => {
    const editor = await editorOver("# A\n\nplain");
    const before = editor.view.state.doc.firstChild;
    editor.cursorAfter("plain");
    editor.type("!");
    expect(editor.view.state.doc.firstChild).toBe(before);
  });
});

describe("ordered-list labels", () => {
  it("count from the list's start after a new item, and nested lists keep their own count", async () => {
    const editor = await editorOver("3. a\n4. b\n   1. x\n   2. y\n5. c");
    expect(labels(editor)).toStrictEqual(["3.", "4.", "1.", "2.", "5."]);
    editor.cursorAfter("a");
    expect(editor.press("Enter")).toBe(true);
    editor.type("new");
    expect(labels(editor)).toStrictEqual(["3.", "4.", "5.", "1.", "2.", "6."]);
    expect(editor.markdown()).toBe("3. a\n4. new\n5. b\n   1. x\n   2. y\n6. c\n");
  });

  it("renumber when an item goes, in the list that lost it only", async () => {
    const editor = await editorOver("1. a\n2. b\n3. c\n\ntext\n\n1. z");
    const { doc } = editor.view.state;
    const list = doc.firstChild!;
    const second = list.child(0).nodeSize;
    editor.view.dispatch(editor.view.state.tr.delete(1 + second, 1 + second + list.child(1).nodeSize));
    expect(labels(editor)).toStrictEqual(["1.", "2.", "1."]);
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.atStart(editor.view.state.doc)));
    expect(editor.markdown()).toBe("1. a\n2. c\n\ntext\n\n1. z\n");
  });
});
