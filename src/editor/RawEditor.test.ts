import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import type { EditorView } from "@codemirror/view";
import { installFakeBridge } from "../testing/fakeBridge";
import RawEditor from "./RawEditor.vue";
import { eventually } from "../testing/eventually";

// happy-dom fires selectionchange at once, inside the editor's own update; browsers queue it.
const dispatchNow = document.dispatchEvent.bind(document);
document.dispatchEvent = (event: Event) =>
  event.type === "selectionchange" ? (setTimeout(() => dispatchNow(event)), true) : dispatchNow(event);

type Raw = InstanceType<typeof RawEditor> & { view: EditorView };
let mounted: VueWrapper | null = null;

function open(value: string, extra: Record<string, unknown> = {}) {
  const calls = { change: [] as string[], blur: 0, position: [] as [string, number][], marker: 0, words: 0 };
  mounted = mount(RawEditor, {
    attachTo: document.body,
    props: {
      value,
      spellcheckEnabled: false,
      viewState: "{}",
      noteId: "n1",
      crossModeMarker: null,
      highlightWords: null,
      onCrossModeMarkerConsumed: () => void calls.marker++,
      onHighlightWordsConsumed: () => void calls.words++,
      onChange: (text: string) => void calls.change.push(text),
      onBlur: () => void calls.blur++,
      onPositionChange: (id: string, at: number) => void calls.position.push([id, at]),
      ...extra,
    },
  });
  const editor = mounted.vm as unknown as Raw;
  return { editor, view: editor.view, calls, wrapper: mounted };
}

afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const select = (view: EditorView, anchor: number, head = anchor) => view.dispatch({ selection: { anchor, head } });

describe("RawEditor", () => {
  it("folds a data-URI image into its label while unfocused and shows the data once focused", async () => {
    const data = "A".repeat(300_000);
    const { view, wrapper, calls } = open(`before ![x](data:image/png;base64,${data}) after`);
    const label = () => wrapper.find(".tsl-raw-fold-placeholder");
    expect(label().text()).toBe("[folded image/png — 219.7 KiB — click to view raw]");
    expect(view.state.doc.length).toBe(300_000 + 41);

    view.focus();
    await eventually(() => expect(label().exists()).toBe(false));
    view.contentDOM.blur();
    await eventually(() => expect(label().exists()).toBe(true));
    expect(calls.blur).toBe(1);
    expect(calls.change).toStrictEqual([]); // folding never touches the text
  });

  it("turns the selected lines into a checklist in one change, and says when nothing changed", () => {
    const { editor, view, calls } = open("milk\n- eggs\n- [x] bread\n\nlast");
    select(view, 0, 20);
    expect(editor.turnSelectionIntoChecklist()).toBe(true);
    expect(view.state.doc.toString()).toBe("- [ ] milk\n- [ ] eggs\n- [x] bread\n\nlast");
    expect(calls.change).toHaveLength(1);
    select(view, 0, 30);
    expect(editor.turnSelectionIntoChecklist()).toBe(false);
  });

  it("converts numbers and durations on the selection's whole lines in one change", () => {
    const { editor, view, calls } = open("- a +num[1.5] =plan[1..2]\n- b +num\\[-2]\n- c +tnum[01:20]");
    select(view, 4, 20);
    expect(editor.convertibleInSelection()).toStrictEqual({ time: 2, number: 0 });
    expect(editor.convertNumbersInSelection("time")).toBe(2);
    expect(view.state.doc.toString()).toBe("- a +tnum[01:30] =plan[01:00..02:00]\n- b +num\\[-2]\n- c +tnum[01:20]");
    expect(calls.change).toHaveLength(1);
    select(view, view.state.doc.length - 2, view.state.doc.length);
    expect(editor.convertNumbersInSelection("number")).toBe(1);
    expect(view.state.doc.toString().endsWith("- c +num[1.33]")).toBe(true);
    expect(editor.convertNumbersInSelection("number")).toBe(0);
  });

  it("finds across line breaks with \\n, marks the matches and replaces them", () => {
    const { editor, view, wrapper } = open("one\ntwo\nOne\ntwo");
    editor.openFindBar("one\\ntwo");
    expect(editor.findState).toMatchObject({ active: true, matches: [{ from: 0, to: 7 }, { from: 8, to: 15 }], currentIndex: 0 });
    expect(view.state.selection.main).toMatchObject({ from: 0, to: 7 });
    expect(wrapper.findAll(".tsl-find-match")).not.toHaveLength(0);
    expect(wrapper.findAll(".tsl-find-match--current")).not.toHaveLength(0);
    editor.findNext();
    expect(editor.findState.currentIndex).toBe(1);
    editor.findNext(); // wraps round
    expect(editor.findState.currentIndex).toBe(0);
    editor.setFindReplaceText("x\\ty");
    editor.replaceAllMatches();
    expect(view.state.doc.toString()).toBe("x\ty\nx\ty");
    editor.closeFindBar();
    expect(editor.findState).toMatchObject({ active: false, query: "one\\ntwo", matches: [], currentIndex: -1 });
    expect(wrapper.findAll(".tsl-find-match")).toHaveLength(0);
  });

  it("finds nothing and does nothing on an empty query", () => {
    const { editor, view } = open("text");
    editor.openFindBar("");
    editor.findNext();
    editor.replaceAllMatches();
    expect(editor.findState).toMatchObject({ active: true, matches: [], currentIndex: -1 });
    expect(view.state.doc.toString()).toBe("text");
    expect(document.querySelector(".cm-search")).toBeNull(); // no panel of the library's own
  });

  it.each([
    ["a saved position", { viewState: '{"position":{"raw":4}}' }, 4],
    ["a saved position beyond the end", { viewState: '{"position":{"raw":999}}' }, 21],
    ["a view state that is no JSON", { viewState: "{oops" }, 0],
    ["a marker that is found", { crossModeMarker: "Plans", viewState: '{"position":{"raw":4}}' }, 5],
    ["a marker that is not found, over the saved position", { crossModeMarker: "Plans for May", viewState: '{"position":{"raw":4}}' }, 0],
  ])("places the cursor by %s", (_, extra, at) => {
    const { view, calls } = open("## **Plans** for May.", extra);
    expect(view.state.selection.main.head).toBe(at);
    expect(calls.marker).toBe("crossModeMarker" in extra ? 1 : 0);
  });

  it("highlights the lines holding the words, over a marker, until dismissed", async () => {
    const { view, wrapper, calls } = open("intro\nTrip to zürich\nyear 20245\n2024 report", {
      highlightWords: ["Zürich", "2024"],
      crossModeMarker: "intro",
    });
    await nextTick();
    expect(wrapper.find(".raw-integrity-notice").text()).toContain("Lines that may contain lost content, highlighted below: Zürich, 2024");
    const lines = () => wrapper.findAll(".tsl-integrity-line").map((line) => line.text());
    expect(lines()).toStrictEqual(["Trip to zürich", "2024 report"]);
    expect(view.state.selection.main.head).toBe(6);
    expect([calls.words, calls.marker]).toStrictEqual([1, 1]);
    view.dispatch({ changes: { from: 0, insert: "2024 " } });
    expect(lines()).toStrictEqual(["2024 intro", "Trip to zürich", "2024 report"]);
    await wrapper.find(".raw-integrity-notice button").trigger("click");
    expect(wrapper.find(".raw-integrity-notice").exists()).toBe(false);
    expect(lines()).toStrictEqual([]);
  });

  it("answers the selection operations on plain text positions", () => {
    const { editor, view } = open("keep @secret[db/pass] cut");
    expect(editor.serializeSelection()).toBeNull();
    expect(editor.extractSelection()).toBeNull();
    select(view, 5, 21);
    expect(editor.hasSecretsInSelection()).toBe(true);
    expect(editor.extractSelection()).toStrictEqual({ extracted: "@secret[db/pass]", remaining: "keep  cut" });
    editor.insertMarkdownAt(-3, "A");
    editor.insertMarkdownAt(1000, "Z");
    expect(view.state.doc.toString()).toBe("Akeep  cutZ");
    view.dispatch({ changes: { from: 0, insert: "## **Plans** for May\n" }, selection: { anchor: 3 } });
    expect(editor.getCrossModeMarker()).toBe("Plans for May");
    expect(editor.getCursorPos()).toBe(3);
  });

  it("reports every change with the whole text, and its cursor once as it goes away", () => {
    const { view, calls, wrapper } = open("abc");
    view.dispatch({ changes: { from: 3, insert: "d" }, selection: { anchor: 4 } });
    view.dispatch({ changes: { from: 0, to: 1 } });
    expect(calls.change).toStrictEqual(["abcd", "bcd"]);
    wrapper.unmount();
    mounted = null;
    expect(calls.position).toStrictEqual([["n1", 3]]);
    expect(calls.change).toHaveLength(2);
  });

  it("copies, cuts and pastes through the shell's clipboard, doing nothing without a selection or text", async () => {
    let clipboard = "";
    const calls = installFakeBridge((name, args) => {
      if (name === "plugin:clipboard-manager|write_text") clipboard = String(args!.text);
      return name === "plugin:clipboard-manager|read_text" ? clipboard : null;
    });
    const { editor, view } = open("one two three");
    await editor.copySelection();
    expect(await editor.cutSelection()).toBeNull();
    expect(calls).toHaveLength(0);
    select(view, 4, 8);
    await editor.copySelection();
    expect(clipboard).toBe("two ");
    expect(await editor.cutSelection()).toStrictEqual({ remaining: "one three" });
    select(view, 0, 3);
    await editor.pasteSelection();
    expect(view.state.doc.toString()).toBe("two  three");
    expect(view.state.selection.main.head).toBe(4);
    clipboard = "";
    await editor.pasteSelection();
    expect(view.state.doc.toString()).toBe("two  three");
  });
});
