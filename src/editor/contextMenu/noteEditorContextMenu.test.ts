import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorView } from "@codemirror/view";
import { commandsKey, createCommandTable } from "../../shell/commands";
import { installFakeBridge, type RecordedCall } from "../../testing/fakeBridge";
import { note } from "../../testing/notes";
import NoteEditor from "../NoteEditor.vue";
import type { ShownEditor } from "../noteTextEditor";
import { contextMenuState } from "./contextMenuState";

let wrapper: VueWrapper | null = null;
let calls: RecordedCall[] = [];

beforeEach(() => {
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
  calls = installFakeBridge();
});

afterEach(() => {
  vi.useRealTimers();
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = "";
});

// The title row's buttons look their commands up as they render.
const titleRowCommands = ["checkpoint", "open-history", "open-note-color", "open-note-tags", "open-note-meta", "set-auto-checkpoint-enabled"].map(
  (id) => ({ id, labelKey: "noteEditor.setTagsTitle", run: () => {} }),
);

async function rawEditorWith(content: string) {
  wrapper = mount(NoteEditor, {
    attachTo: document.body,
    global: { provide: { [commandsKey as symbol]: createCommandTable(titleRowCommands) } },
    props: {
      note: note("plan", null, 0, { content }),
      availableTags: [],
      notes: [],
      checklistStatuses: [],
      spellcheckEnabled: false,
      mode: "raw",
      historyBusy: false,
      lastCheckpointAt: null,
      restoreVersion: 0,
      crossModeMarker: null,
      onCrossModeMarkerConsumed: () => {},
      highlightWords: null,
      onHighlightWordsConsumed: () => {},
      compact: false,
      breadcrumbs: [],
    },
  });
  await vi.waitFor(() => expect(wrapper!.find(".cm-content").exists()).toBe(true), { timeout: 10_000 });
  const view = (wrapper.findComponent({ name: "RawEditor" }).vm as unknown as { view: EditorView }).view;
  return (from: number, to: number) => view.dispatch({ selection: { anchor: from, head: to } });
}

async function rightClickThen(...path: string[]) {
  const opening = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 30, clientY: 40 });
  wrapper!.find(".editor-container").element.dispatchEvent(opening);
  expect(opening.defaultPrevented).toBe(true);
  await wrapper!.vm.$nextTick();
  for (const name of path) {
    document.querySelector(`[data-item="${name}"]`)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    await wrapper!.vm.$nextTick();
  }
  await vi.waitFor(() => expect(document.querySelector(".note-context-menu")).toBeNull());
}

const clipboardWrites = () => calls.filter((call) => call.name === "plugin:clipboard-manager|write_text").map((call) => call.args?.text);

describe("the note editor's context menu", () => {
  it("copies the selection as plain text", async () => {
    const select = await rawEditorWith("Buy milk #tag[shop] +num[2] today");
    select(0, 27);
    await rightClickThen("copy-format", "format-plain-text");
    await vi.waitFor(() => expect(clipboardWrites()).toEqual(["Buy milk [shop] [2]"]));
  });

  it("cuts the selection: the rest goes out as the content and is saved 300 ms later", async () => {
    const select = await rawEditorWith("keep this, drop that");
    select(9, 20);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await rightClickThen("cut");
    await vi.waitFor(() => expect(wrapper!.emitted("update:content")?.at(-1)).toEqual(["keep this"]));
    expect(clipboardWrites()).toEqual([", drop that"]);
    expect(wrapper!.emitted("save")).toBeUndefined();
    vi.advanceTimersByTime(300);
    expect(wrapper!.emitted("save")).toHaveLength(1);
  });

  it("extracts the selection into a sub-note and leaves the rest", async () => {
    const select = await rawEditorWith("# Plan\n## Next steps\n- call\n");
    select(7, 28);
    await rightClickThen("extract-subnote");
    expect(wrapper!.emitted("update:content")?.at(-1)).toEqual(["# Plan\n"]);
    expect(wrapper!.emitted("extract-subnote")).toEqual([["## Next steps\n- call\n"]]);
  });

  it("has Copy in format and Extract disabled without a selection", async () => {
    await rawEditorWith("text");
    wrapper!.find(".editor-container").element.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    await wrapper!.vm.$nextTick();
    const state = (name: string) => document.querySelector<HTMLButtonElement>(`[data-item="${name}"]`)!.disabled;
    expect(["copy", "cut", "paste", "select-all", "copy-format", "extract-subnote", "set-status"].map(state)).toEqual([
      false,
      false,
      false,
      false,
      true,
      true,
      true,
    ]);
  });
});

describe("the context menu's misspelling", () => {
  function fakeEditor(): ShownEditor {
    return {
      hasSelection: () => false,
      getCursorPos: () => 3,
      hasSecretsInSelection: () => false,
      spellingAt: (x: number) => ({ word: x < 100 ? "helo" : "wrld", from: 0, to: 4 }),
    } as unknown as ShownEditor;
  }

  it("is left out while spell checking is off", () => {
    const menu = contextMenuState({ editor: fakeEditor, spellcheckEnabled: () => false, selectionHasChecklistItems: () => false, suggest: vi.fn() });
    menu.open(10, 10);
    expect(menu.facts.value?.spelling).toBeNull();
  });

  it("takes suggestions only for the menu still open where it was asked; a failure gives none", async () => {
    const answers: Record<string, { resolve: (words: string[]) => void; reject: (error: Error) => void }> = {};
    const suggest = (word: string) => new Promise<string[]>((resolve, reject) => (answers[word] = { resolve, reject }));
    const menu = contextMenuState({ editor: fakeEditor, spellcheckEnabled: () => true, selectionHasChecklistItems: () => false, suggest });
    menu.open(10, 10);
    expect(menu.facts.value?.spelling).toEqual({ word: "helo", from: 0, to: 4, suggestions: null });
    menu.close();
    menu.open(200, 10);
    answers.helo!.resolve(["hello"]);
    await Promise.resolve();
    expect(menu.facts.value?.spelling?.suggestions).toBeNull();
    answers.wrld!.reject(new Error("no dictionary"));
    await vi.waitFor(() => expect(menu.facts.value?.spelling?.suggestions).toEqual([]));
  });
});
