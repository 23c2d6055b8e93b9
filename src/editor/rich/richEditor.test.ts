// The rich editor's round trip, change reports, integrity lock, flush and cursor placement,
// through the headless editor (the real transforms, schema and plug-ins without Crepe's view).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { crossModeMarker, jumpToCrossModeMarker, placeCursor, readViewState } from "./viewPosition";

let open: HeadlessEditor[] = [];
async function editorOver(stored: string) {
  const editor = await headlessEditor(stored);
  open.push(editor);
  return editor;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(async () => {
  for (const editor of open) await editor.destroy();
  open = [];
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("change reports", () => {
  it("report nothing when a note is opened, even when the rich view writes it differently", async () => {
    const editor = await editorOver("- one\n- two\n\n---\n\nend");
    expect(editor.markdown()).not.toBe("- one\n- two\n\n---\n\nend");
    editor.cursorAfter("two");
    await vi.advanceTimersByTimeAsync(2000);
    expect(editor.changes).toStrictEqual([]);
    expect(editor.saves).toStrictEqual([]);
  });

  it("hand over the whole normalised note at the first edit, and ask for a save 500 ms after the last report", async () => {
    const editor = await editorOver("- one\n- two");
    editor.cursorAfter("two");
    editor.type("!");
    await vi.advanceTimersByTimeAsync(199);
    expect(editor.changes).toStrictEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(editor.changes).toStrictEqual(["* one\n* two!\n"]);
    await vi.advanceTimersByTimeAsync(299);
    expect(editor.saves).toHaveLength(0);
    editor.type("?");
    await vi.advanceTimersByTimeAsync(200 + 499);
    expect(editor.saves).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(editor.changes).toStrictEqual(["* one\n* two!\n", "* one\n* two!?\n"]);
    expect(editor.saves).toHaveLength(1);
  });

  it("flush what was typed before the listener reported it, once", async () => {
    const editor = await editorOver("draft");
    editor.cursorAfter("draft");
    editor.type(" two");
    editor.session.reports.flush();
    expect(editor.changes).toStrictEqual(["draft two\n"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(editor.changes).toStrictEqual(["draft two\n"]);
  });

  it("ask for no save of their own at a flush: whoever flushes writes the text, and the next save waits for a pause", async () => {
    const editor = await editorOver("draft");
    editor.cursorAfter("draft");
    editor.type(" one");
    await vi.advanceTimersByTimeAsync(200 + 500);
    expect(editor.saves).toHaveLength(1);
    // A save point met while the user types: it flushes, then writes what it was handed.
    editor.type(" two");
    editor.session.reports.flush();
    await vi.advanceTimersByTimeAsync(1000);
    expect(editor.saves).toHaveLength(1);
    editor.type(" three");
    await vi.advanceTimersByTimeAsync(200 + 499);
    expect(editor.saves).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(editor.changes).toStrictEqual(["draft one\n", "draft one two\n", "draft one two three\n"]);
    expect(editor.saves).toHaveLength(2);
  });

  it("hand over the last keystrokes when the editor goes away within 200 ms, without a save", async () => {
    const editor = await headlessEditor("draft");
    editor.cursorAfter("draft");
    editor.type("s");
    await vi.advanceTimersByTimeAsync(50);
    await editor.destroy();
    await vi.advanceTimersByTimeAsync(1000);
    expect(editor.changes).toStrictEqual(["drafts\n"]);
    expect(editor.saves).toStrictEqual([]);
  });
});

describe("integrity lock", () => {
  const cases = [
    { name: "nothing lost", stored: "Apple &amp; pear<br>\n\n1) item\n2) next\n\n#tag[Ops] and `code`", missing: [] as string[] },
    { name: "case folded, no loss", stored: "Apple and apple", missing: [] },
    // An image's description is plain text: the address of a link inside it has no place there.
    { name: "one word", stored: "Word one.\n\n![one [two](/word)](/x.png)", missing: ["word"] },
    { name: "several words, once each", stored: "Word one.\n\n![pic [a](/word/Alpha/beta)](/x.png)", missing: ["word", "alpha", "beta"] },
    { name: "reference links and their definitions kept", stored: "[Word][one], [two][] and [three].\n\n[one]: /alpha \"Beta\"\n[two]: <> 'x'\n[three]: /y", missing: [] },
  ];
  for (const c of cases) {
    it(`locks only for words the rich view would lose: ${c.name}`, async () => {
      const editor = await editorOver(c.stored);
      expect(editor.session.missing).toStrictEqual(c.missing);
      expect(editor.view.editable).toBe(c.missing.length === 0);
    });
  }

  it("reports nothing from a locked note, even after a change or a flush", async () => {
    const editor = await editorOver("Word one.\n\n![one [two](/word)](/x.png)");
    expect(console.error).toHaveBeenCalledWith("[tessaline] Rich view did not load this note completely. Missing words:", ["word"]);
    editor.view.dispatch(editor.view.state.tr.insertText("changed ", 1));
    await vi.advanceTimersByTimeAsync(1000);
    editor.session.reports.flush();
    expect(editor.changes).toStrictEqual([]);
    expect(editor.saves).toStrictEqual([]);
  });
});

describe("cursor placement", () => {
  it("reads the stored position only when it is a number", () => {
    expect(readViewState('{"position":{"milkdown":12,"raw":3}}').position).toBe(12);
    expect(readViewState('{"position":{"raw":3}}').position).toBeNull();
    expect(readViewState("not json")).toStrictEqual({ foldsEnabled: false, folds: {}, filtersEnabled: false, filters: {}, position: null });
  });

  it("clamps a stored position beyond a shorter text to its end", async () => {
    const editor = await editorOver("short\n\ntext");
    placeCursor(editor.view, 9999);
    expect(editor.view.state.selection.from).toBe(editor.view.state.doc.content.size - 1);
    placeCursor(editor.view, -5);
    expect(editor.view.state.selection.from).toBe(1);
  });

  it("jumps to the block that holds the marker and leaves the cursor when none does", async () => {
    const editor = await editorOver("first line\n\nsecond block here");
    jumpToCrossModeMarker(editor.view, "block");
    const at = editor.view.state.selection.from;
    expect(crossModeMarker(editor.view)).toBe("second block here");
    jumpToCrossModeMarker(editor.view, "missing text");
    expect(editor.view.state.selection.from).toBe(at);
  });
});
