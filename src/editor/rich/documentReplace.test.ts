// A text changed elsewhere, taken into the living rich editor: the caret mapped through the
// change, the undo history and the change reports untouched, the lock respected.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { undo } from "@milkdown/kit/prose/history";
import type { HeadlessEditor } from "../../testing/headlessEditor";
import { useHeadlessEditors } from "../../testing/headlessEditors";

const editorOver = useHeadlessEditors();

/** The text of the caret's block on each side of the caret. */
function aroundCaret(editor: HeadlessEditor): [string, string] {
  const { $head } = editor.view.state.selection;
  const text = $head.parent.textContent;
  return [text.slice(0, $head.parentOffset), text.slice($head.parentOffset)];
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("a text changed elsewhere, taken in place", () => {
  const stored = "# Plan\n\nfirst line here\n\nthe caret stands here\n\nlast line here\n";
  const cases: [string, string, [string, string]][] = [
    ["a change above the caret", "# Plan\n\nfirst line changed there\n\nthe caret stands here\n\nlast line here\n", ["the caret", " stands here"]],
    ["a change below it", "# Plan\n\nfirst line here\n\nthe caret stands here\n\nlast line, longer\n", ["the caret", " stands here"]],
    ["blocks put in around it", "# Plan\n\nnew one\n\nfirst line here\n\nthe caret stands here\n\n- item\n\nlast line here\n", ["the caret", " stands here"]],
    ["a change in its own block, after it", "# Plan\n\nfirst line here\n\nthe caret stands here, too\n\nlast line here\n", ["the caret", " stands here, too"]],
    ["a change in its own block, before it", "# Plan\n\nfirst line here\n\nso the caret stands here\n\nlast line here\n", ["so the caret", " stands here"]],
  ];
  for (const [what, text, expected] of cases) {
    it(`keeps the caret where it was: ${what}`, async () => {
      const editor = await editorOver(stored);
      editor.cursorAfter("the caret");
      expect(editor.session.replaceText(text)).toBe(true);
      expect(editor.markdown()).toBe(editor.write(editor.read(text)));
      expect(aroundCaret(editor)).toStrictEqual(expected);
    });
  }

  it("is no edit of the user's: nothing is reported and undo leaves it, while keys typed next are reported with it", async () => {
    const editor = await editorOver("one\n\ntwo\n");
    editor.cursorAfter("two");
    editor.type("!");
    editor.session.reports.flush();
    expect(editor.changes).toStrictEqual(["one\n\ntwo!\n"]);
    editor.session.replaceText("one, changed\n\ntwo!\n");
    await vi.advanceTimersByTimeAsync(1000);
    expect(editor.changes).toHaveLength(1);
    editor.type("?");
    await vi.advanceTimersByTimeAsync(1000);
    expect(editor.changes.at(-1)).toBe("one, changed\n\ntwo!?\n");
    undo(editor.view.state, editor.view.dispatch);
    undo(editor.view.state, editor.view.dispatch);
    expect(editor.markdown()).toBe("one, changed\n\ntwo\n");
  });

  it("is refused where the rich view would lose words of it, and while the note is locked", async () => {
    const editor = await editorOver("plain\n");
    expect(editor.session.replaceText("Word one.\n\n![one [two](/word/Alpha)](/x.png)")).toBe(false);
    expect(editor.markdown()).toBe("plain\n");
    const locked = await editorOver("Word one.\n\n![one [two](/word/Alpha)](/x.png)");
    expect(locked.session.reports.locked).toBe(true);
    expect(locked.session.replaceText("other\n")).toBe(false);
  });
});
