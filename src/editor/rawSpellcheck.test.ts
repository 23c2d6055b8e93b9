// Misspellings in the raw editor, checked through the page's spelling store over a recorded bridge.
import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorView } from "@codemirror/view";
import { installFakeBridge, type RecordedCall } from "../testing/fakeBridge";
import type { Misspelling, SpellingOperations } from "./noteTextEditor";
import RawEditor from "./RawEditor.vue";
import { rawEditorProps } from "../testing/editorProps";

type Raw = InstanceType<typeof RawEditor> & SpellingOperations & { view: EditorView };
let mounted: VueWrapper | null = null;
let calls: RecordedCall[] = [];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  // Every "teh" is misspelled.
  calls = installFakeBridge((name, args) => {
    if (name === "spell_status") return { dictionaries: [{ name: "en_US", active: true }], personal: [] };
    if (name === "spell_check") return (args!.texts as string[]).map((text) => [...text.matchAll(/teh/g)].map((m) => [m.index, m.index + 3]));
    return null;
  });
});
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.useRealTimers();
});

function open(value: string, spellcheckEnabled = true) {
  mounted = mount(RawEditor, {
    attachTo: document.body,
    props: rawEditorProps(value, { spellcheckEnabled }),
  });
  return mounted.vm as unknown as Raw;
}

async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(300);
  await vi.advanceTimersByTimeAsync(0);
}
const marked = () => [...document.querySelectorAll(".tsl-misspelled")].map((mark) => mark.textContent);
const words = (list: readonly Misspelling[]) => list.map((m) => [m.word, m.from, m.to]);

describe("raw spell checking", () => {
  it("marks the checked words, but not the one under the typing cursor until the cursor leaves", async () => {
    const editor = open("teh cat");
    await settle();
    expect(marked()).toStrictEqual(["teh"]);
    const end = editor.view.state.doc.length;
    editor.view.dispatch({ changes: { from: end, insert: " teh" }, selection: { anchor: end + 4 } });
    await settle();
    expect(words(editor.spellings)).toStrictEqual([["teh", 0, 3], ["teh", 8, 11]]);
    expect(marked()).toStrictEqual(["teh"]);
    editor.view.dispatch({ selection: { anchor: 0 } });
    expect(marked()).toStrictEqual(["teh", "teh"]);
  });

  it("sends nothing and marks nothing with the switch off", async () => {
    open("teh cat", false);
    await settle();
    expect(calls.filter((call) => call.name === "spell_check")).toStrictEqual([]);
    expect(marked()).toStrictEqual([]);
  });

  it("drops an answer for a text that changed meanwhile and checks again", async () => {
    const editor = open("teh");
    await vi.advanceTimersByTimeAsync(300);
    // The answer is on its way; a new letter comes first.
    editor.view.dispatch({ changes: { from: 0, insert: "x" }, selection: { anchor: 0 } });
    editor.view.dispatch({ selection: { anchor: 4 } });
    await settle();
    expect(words(editor.spellings)).toStrictEqual([["teh", 1, 4]]);
  });

  it("replaces a word only where the text still holds it", () => {
    const editor = open("teh cat");
    expect(editor.replaceWord(0, 3, "the", "x")).toBe(false);
    expect(editor.replaceWord(4, 99, "cat", "x")).toBe(false);
    expect(editor.replaceWord(0, 3, "teh", "the")).toBe(true);
    expect(editor.view.state.doc.toString()).toBe("the cat");
  });

  it("gives the words around a misspelling, cut at word edges", () => {
    const text = `${"lorem ipsum dolor sit amet consectetur "}teh${" adipiscing elit sed do eiusmod tempor"}`;
    const editor = open(text);
    const at = text.indexOf("teh");
    expect(editor.spellingContext({ word: "teh", from: at, to: at + 3 })).toStrictEqual({
      before: "…dolor sit amet consectetur ",
      after: " adipiscing elit sed do…",
    });
  });
});
