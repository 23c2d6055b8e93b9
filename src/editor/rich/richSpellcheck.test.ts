// Misspellings in the rich view, on the headless editor with the spelling plug-in added, checked
// through a spelling store over a recorded bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TextSelection } from "@milkdown/kit/prose/state";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { installFakeBridge, type RecordedCall } from "../../testing/fakeBridge";
import { createSpellingStore } from "../../spelling/spellingStore";
import type { Misspelling } from "../noteTextEditor";
import { richSpellcheck, richSpellingOperations } from "./richSpellcheck";
import { textRuns } from "./richSpellRuns";

let open: HeadlessEditor | null = null;
let calls: RecordedCall[] = [];
beforeEach(() => {
  calls = installFakeBridge((name, args) => {
    if (name === "spell_status") return { dictionaries: [{ name: "en_US", active: true }], personal: [] };
    if (name === "spell_check") return (args!.texts as string[]).map((text) => [...text.matchAll(/teh/g)].map((m) => [m.index, m.index + 3]));
    return null;
  });
});
afterEach(async () => {
  vi.useRealTimers();
  await open?.destroy();
  open = null;
});

async function checking(stored: string) {
  const editor = (open = await headlessEditor(stored));
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  const store = createSpellingStore(true);
  const reported: { list: Misspelling[] } = { list: [] };
  const spelling = richSpellcheck({ store, enabled: () => true, publish: (list) => (reported.list = list) });
  const { view } = editor;
  view.updateState(view.state.reconfigure({ plugins: [...view.state.plugins, spelling.plugin] }));
  const settle = async () => {
    await vi.advanceTimersByTimeAsync(300);
    await vi.advanceTimersByTimeAsync(0);
  };
  const ops = richSpellingOperations((fallback, action) => action(view) ?? fallback, () => reported.list);
  return { editor, store, spelling, reported, settle, ops };
}
const marked = (editor: HeadlessEditor) => [...editor.view.dom.querySelectorAll(".tsl-misspelled")].map((mark) => mark.textContent);

describe("the text the rich view checks", () => {
  it.each([
    ["plain teh", ["plain teh"]],
    ["a `teh` b", ["a ", " b"]],
    ["see [teh](https://x.org) now", ["see ", " now"]],
    ["```\nteh\n```\n\nafter", ["after"]],
    ["one #tag[a] two", ["one ", " two"]],
  ])("in %j is %j", async (stored, runs) => {
    const editor = (open = await headlessEditor(stored));
    expect(textRuns(editor.view.state.doc).map((run) => run.text)).toStrictEqual(runs);
  });
});

describe("rich spell checking", () => {
  it("marks misspellings at their document positions, never inside inline code", async () => {
    const { editor, reported, settle } = await checking("teh `teh` and teh");
    await settle();
    expect(marked(editor)).toStrictEqual(["teh", "teh"]);
    expect(reported.list.map((m) => m.word)).toStrictEqual(["teh", "teh"]);
    expect(calls.filter((call) => call.name === "spell_check")[0]!.args).toStrictEqual({ texts: ["teh ", " and teh"], markdown: false });
  });

  it("hides the mark of the word being typed until the cursor moves away", async () => {
    const { editor, settle } = await checking("fine");
    const { view } = editor;
    editor.cursorAfter("fine");
    editor.type(" teh");
    await settle();
    expect(marked(editor)).toStrictEqual([]);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1)));
    expect(marked(editor)).toStrictEqual(["teh"]);
  });

  it("removes an ignored word's marks on the next check", async () => {
    const { editor, store, spelling, settle } = await checking("teh");
    await settle();
    expect(marked(editor)).toStrictEqual(["teh"]);
    store.ignore("teh");
    spelling.schedule();
    await settle();
    expect(marked(editor)).toStrictEqual([]);
  });

  it("drops an answer that arrives after the editor went away", async () => {
    const { spelling, reported } = await checking("teh");
    vi.advanceTimersByTime(300);
    spelling.stop();
    await vi.advanceTimersByTimeAsync(0);
    expect(reported.list).toStrictEqual([]);
  });

  it.each([
    { edit: "typing far from every mark", after: "fa", insert: "x", checked: ["faxr away"], marked: ["teh", "teh"] },
    { edit: "typing inside a marked word", after: "t", insert: "x", checked: ["txeh one"], marked: ["teh"] },
    { edit: "typing a misspelling in a clean block", after: "far", insert: " teh", checked: ["far teh away"], marked: ["teh", "teh", "teh"] },
  ])("after $edit checks only that block and keeps the other marks", async ({ after, insert, checked, marked: marks }) => {
    const { editor, store, settle } = await checking("teh one\n\nfar away\n\nteh two");
    await settle();
    expect(marked(editor)).toStrictEqual(["teh", "teh"]);
    const asked = vi.spyOn(store, "check");
    editor.cursorAfter(after);
    editor.type(insert);
    // Away from the typing, so that every mark shows.
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.create(editor.view.state.doc, 1)));
    await settle();
    expect(asked.mock.calls.map(([texts]) => texts)).toStrictEqual([checked]);
    expect(marked(editor)).toStrictEqual(marks);
  });

  it("drops the marks of a block that became code, and checks everything again on a new status", async () => {
    const { editor, spelling, store, settle } = await checking("teh one\n\nteh two");
    await settle();
    const { view } = editor;
    view.dispatch(view.state.tr.setBlockType(1, 2, view.state.schema.nodes.code_block!));
    await settle();
    expect(marked(editor)).toStrictEqual(["teh"]);
    const asked = vi.spyOn(store, "check");
    spelling.schedule();
    await settle();
    expect(asked.mock.calls.map(([texts]) => texts)).toStrictEqual([["teh two"]]);
  });

  it("replaces the word only where the text still holds it", async () => {
    const { editor, ops } = await checking("teh cat");
    expect(ops.replaceWord(1, 4, "the", "x")).toBe(false);
    expect(ops.replaceWord(1, 4, "teh", "the")).toBe(true);
    expect(editor.markdown()).toBe("the cat\n");
  });
});
