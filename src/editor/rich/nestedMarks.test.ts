// A mark inside one of its own kind is held as read and written so that it renders as the note
// did (told by markdown-it, a CommonMark reader of its own), and an edit that takes the outer mark
// off takes the inner one with it, so no text stays marked once the user unmarked it.
import MarkdownIt from "markdown-it";
import { TextSelection } from "@milkdown/kit/prose/state";
import { callCommand } from "@milkdown/kit/utils";
import { describe, expect, it } from "vitest";
import { headlessEditor } from "../../testing/headlessEditor";

const toggles = { strong: "ToggleStrong", emphasis: "ToggleEmphasis" };

describe("a mark inside one of its own kind", () => {
  const commonMark = new MarkdownIt("commonmark");
  it.each([
    "**Note: call **init** before use**, always.",
    "*a *b* c*",
    "_a _b_ c_",
    "__a __b__ c__",
    "**a __b__ c**",
    "**a *b **c** d* e**",
    "****a** b** and **a **b****",
    "*a *b**",
    "**a* b*",
    "x **a **b**c** y",
  ])("%j renders as it did once written back", async (note) => {
    const editor = await headlessEditor("");
    try {
      const written = editor.write(editor.read(note));
      expect(commonMark.render(written)).toBe(commonMark.render(note));
    } finally {
      await editor.destroy();
    }
  });

  it.each([
    ["**a **b** c**", "strong", "a b c", "a b c\n"],
    ["**a **b** c**", "strong", "b", "**a** b **c**\n"],
    ["*a *b* c*", "emphasis", "a b c", "a b c\n"],
    ["*a *b* c* d", "emphasis", "a b", "a b *c* d\n"],
  ] as const)("in %j loses both marks where the user takes the %s off %j", async (note, kind, text, written) => {
    const editor = await headlessEditor(note);
    try {
      const from = 1 + editor.view.state.doc.textContent.indexOf(text);
      editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.create(editor.view.state.doc, from, from + text.length)));
      editor.editor.action(callCommand(toggles[kind]));
      expect(editor.markdown()).toBe(written);
    } finally {
      await editor.destroy();
    }
  });

  it("is not carried on by typing after the user took the outer mark off at the cursor", async () => {
    const editor = await headlessEditor("**a **b** c**");
    try {
      editor.cursorAfter("a b");
      editor.editor.action(callCommand("ToggleStrong"));
      editor.type("x");
      const marksOfX = (doc: typeof editor.view.state.doc) => {
        let names: string[] | null = null;
        doc.descendants((node) => {
          if (node.isText && node.text?.startsWith("x")) names = node.marks.map((mark) => mark.type.name);
        });
        return names;
      };
      expect(marksOfX(editor.view.state.doc)).toStrictEqual([]);
      expect(editor.markdown()).toBe("**a **b****&#x78; **c**\n");
      expect(marksOfX(editor.read(editor.markdown()))).toStrictEqual([]);
    } finally {
      await editor.destroy();
    }
  });
});
