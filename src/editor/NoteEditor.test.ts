import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EditorView } from "@codemirror/view";
import type { Note } from "../api/commands/notes";
import { commandsKey, createCommandTable } from "../shell/commands";
import { installFakeBridge, type RecordedCall } from "../testing/fakeBridge";
import { note } from "../testing/notes";
import NoteEditor from "./NoteEditor.vue";
import { eventually } from "../testing/eventually";

let wrapper: VueWrapper | null = null;
/** What the editor's buttons ran, as the window's commands. */
let ran: [string, unknown[]][] = [];
const editorCommands = () =>
  createCommandTable(
    ["checkpoint", "open-history", "open-help", "set-auto-checkpoint-enabled", "open-note-color", "open-note-tags", "open-note-meta", "find"].map(
      (id) => ({ id, labelKey: "noteEditor.setTagsTitle", run: (...args: never[]) => void ran.push([id, args]) }),
    ),
  );

async function mountEditor(shown: Note | null, extra: Record<string, unknown> = {}) {
  ran = [];
  wrapper = mount(NoteEditor, {
    attachTo: document.body,
    global: { provide: { [commandsKey as symbol]: editorCommands() } },
    props: {
      note: shown,
      availableTags: [{ id: "t1", name: "work", color: "#89b4fa", created_at: "" }],
      notes: shown ? [shown] : [],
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
      ...extra,
    },
  });
  // The raw editor is loaded on demand.
  if (shown) await eventually(() => expect(wrapper!.find(".cm-content").exists()).toBe(true));
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  return wrapper;
}

const saves = () => (wrapper!.emitted("save") ?? []).length;
const view = () => (wrapper!.findComponent({ name: "RawEditor" }).vm as unknown as { view: EditorView }).view;
const typeRaw = (text: string) => view().dispatch({ changes: { from: view().state.doc.length, insert: text } });

afterEach(() => {
  vi.useRealTimers();
  wrapper?.unmount();
  wrapper = null;
});

describe("NoteEditor saves", () => {
  it("asks for a save 300 ms after the last title keystroke, the wait restarting with each", async () => {
    const editor = await mountEditor(note("Home", null, 0));
    const title = editor.find(".title-input");
    await title.setValue("Ho");
    vi.advanceTimersByTime(200);
    await title.setValue("Hom");
    vi.advanceTimersByTime(299);
    expect(saves()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(saves()).toBe(1);
    expect(editor.emitted("update:title")).toStrictEqual([["Ho"], ["Hom"]]);
    vi.advanceTimersByTime(5000);
    expect(saves()).toBe(1);
  });

  it("saves at once when the title is left, and not again when the wait would have ended", async () => {
    const editor = await mountEditor(note("Home", null, 0));
    await editor.find(".title-input").setValue("Homes");
    await editor.find(".title-input").trigger("blur");
    expect(saves()).toBe(1);
    vi.advanceTimersByTime(1000);
    expect(saves()).toBe(1);
  });

  it("reports each raw edit at once and asks for a save 300 ms after the last, or at once on blur", async () => {
    const editor = await mountEditor(note("Home", null, 0, { content: "text" }));
    typeRaw("1");
    vi.advanceTimersByTime(250);
    typeRaw("2");
    expect(editor.emitted("update:content")).toStrictEqual([["text1"], ["text12"]]);
    vi.advanceTimersByTime(299);
    expect(saves()).toBe(0);
    vi.advanceTimersByTime(1);
    expect(saves()).toBe(1);
    typeRaw("3");
    view().contentDOM.dispatchEvent(new FocusEvent("blur"));
    await Promise.resolve(); // the editor reports its blur once the event is over
    expect(saves()).toBe(2);
    vi.advanceTimersByTime(1000);
    expect(saves()).toBe(2);
  });

  it("drops the wait when another note opens, and saves a waiting edit when the editor goes away", async () => {
    const editor = await mountEditor(note("Home", null, 0));
    typeRaw("x");
    await editor.setProps({ note: note("Plans", null, 1) });
    vi.advanceTimersByTime(1000);
    expect(saves()).toBe(0);
    vi.useRealTimers();
    await eventually(() => expect(view().state.doc.toString()).toBe(""));
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    typeRaw("y");
    editor.unmount();
    expect(saves()).toBe(1);
    wrapper = null;
  });
});

describe("NoteEditor layout", () => {
  it("shows the empty state without a note", async () => {
    const editor = await mountEditor(null);
    expect(editor.find(".empty-state").text()).toBe("Select or create a note");
    expect(editor.find(".empty-state-icon").attributes("alt")).toBe("");
  });

  it.each([
    [["gone"], false],
    [["gone", "t1"], true],
  ])("shows the tags row for the tag ids %j: %s", async (tags, shown) => {
    const editor = await mountEditor(note("Home", null, 0, { tags }));
    expect(editor.find(".note-tags-chip-row").exists()).toBe(shown);
    if (shown) expect(editor.find(".note-tags-chip-row").text()).toBe("work");
  });

  it("shows the checkpoint age, breadcrumbs and the switch, and hides the meta row when compact until asked", async () => {
    const editor = await mountEditor(note("May", null, 0), {
      breadcrumbs: [{ id: "a", title: "Home" }, { id: "b", title: "" }],
      historyBusy: true,
    });
    expect(editor.find(".note-meta-row").text()).toContain("No checkpoints yet");
    expect(editor.findAll(".note-breadcrumb-item").map((b) => b.text())).toStrictEqual(["Home", "Note title"]);
    await editor.findAll(".note-breadcrumb-item")[0]!.trigger("click");
    expect(editor.emitted("navigate-breadcrumb")).toStrictEqual([["a"]]);
    expect(editor.find(".checkpoint-btn").attributes("disabled")).toBeDefined();
    expect(editor.find(".auto-checkpoint-control").classes()).toStrictEqual(["auto-checkpoint-control", "active", "disabled"]);

    await editor.setProps({ compact: true, historyBusy: false });
    expect(editor.find(".note-breadcrumbs").exists()).toBe(false);
    expect(editor.find(".note-meta-row").exists()).toBe(false);
    await editor.find(".meta-toggle-btn").trigger("click");
    expect(editor.find(".note-meta-row").exists()).toBe(true);
    await editor.find(".auto-checkpoint-control input").setValue(false);
    expect(ran).toStrictEqual([["set-auto-checkpoint-enabled", [false]]]);
  });

  it.each([
    ["wash", ".note-color-wash"],
    ["header", ".meta[style]"],
    ["border", ".note-editor--border"],
  ])("draws the note colour as a %s", async (treatment, css) => {
    const editor = await mountEditor(note("Home", null, 0, { note_color: "#a6e3a1", note_color_treatment: treatment }));
    expect(editor.find(css).exists()).toBe(true);
  });
});

describe("NoteEditor find bar", () => {
  const bar = () => wrapper!.find(".note-find-bar");
  const openFind = async (withReplace: boolean) => {
    (wrapper!.vm as unknown as { openFind: (withReplace: boolean) => void }).openFind(withReplace);
    await wrapper!.vm.$nextTick();
  };

  it("counts, steps with Enter and Shift+Enter, and replaces all in one undoable change", async () => {
    const editor = await mountEditor(note("Home", null, 0, { content: "aaaa" }));
    await openFind(true);
    expect(document.activeElement).toBe(bar().find(".note-find-bar__query").element);
    await bar().find(".note-find-bar__query").setValue("aa");
    expect(bar().find(".note-find-bar__count").text()).toBe("1 of 2");
    await bar().find(".note-find-bar__query").trigger("keydown", { key: "Enter" });
    expect(bar().find(".note-find-bar__count").text()).toBe("2 of 2");
    await bar().find(".note-find-bar__query").trigger("keydown", { key: "Enter", shiftKey: true });
    expect(bar().find(".note-find-bar__count").text()).toBe("1 of 2");
    await bar().find(".note-find-bar__replacement").setValue("b");
    await bar().find(".note-find-bar__replace-all").trigger("click");
    expect(view().state.doc.toString()).toBe("bb");
    expect(bar().find(".note-find-bar__count").text()).toBe("No results");
    expect(bar().find(".note-find-bar__replace-all").attributes("disabled")).toBeDefined();
    const { undo } = await import("@codemirror/commands");
    undo(view());
    expect(view().state.doc.toString()).toBe("aaaa");
    expect(editor.emitted("update:content")?.at(-1)).toStrictEqual(["aaaa"]);
  });

  it("opens without the replace row for find, on the short selection, and closes with Escape", async () => {
    await mountEditor(note("Home", null, 0, { content: "one two one" }));
    view().dispatch({ selection: { anchor: 0, head: 3 } });
    await openFind(false);
    expect(bar().find(".note-find-bar__replacement").exists()).toBe(false);
    expect((bar().find(".note-find-bar__query").element as HTMLInputElement).value).toBe("one");
    expect(bar().find(".note-find-bar__count").text()).toBe("1 of 2");
    await bar().find(".note-find-bar__toggle").trigger("click");
    expect(bar().find(".note-find-bar__replacement").exists()).toBe(true);
    await bar().find(".note-find-bar__query").trigger("keydown", { key: "Escape" });
    expect(bar().exists()).toBe(false);
  });
});

describe("NoteEditor spelling bar", () => {
  const bar = () => wrapper!.find(".spelling-bar");
  const settle = async () => {
    await vi.advanceTimersByTimeAsync(300);
    await vi.advanceTimersByTimeAsync(0);
  };

  it("walks the misspellings from the pill, fixes all from the end, and closes 1.5 s after the last", async () => {
    // "teh" and "cta" are misspelled; "the" is suggested for every word.
    installFakeBridge((name, args) => {
      if (name === "spell_status") return { dictionaries: [{ name: "en_US", active: true }], personal: [] };
      if (name === "spell_suggest") return ["the", "ten"];
      if (name === "spell_check") return (args!.texts as string[]).map((text) => [...text.matchAll(/teh|cta/g)].map((m) => [m.index, m.index + 3]));
      return null;
    });
    const editor = await mountEditor(note("Home", null, 0, { content: "teh cta teh" }), { spellcheckEnabled: true });
    // The first check was asked for before the clock was faked.
    await eventually(() => expect(editor.find(".spelling-pill").exists()).toBe(true));
    expect(editor.find(".spelling-pill").text()).toBe("3");
    await editor.find(".spelling-pill").trigger("click");
    await settle();
    expect(bar().find(".spelling-bar__count").text()).toBe("1 / 3");
    expect(bar().find(".spelling-bar__context").text()).toBe("teh cta teh");
    expect(bar().findAll(".spelling-bar__suggestion").map((button) => button.text())).toStrictEqual(["the", "ten"]);
    expect((bar().find(".spelling-bar__input").element as HTMLInputElement).value).toBe("the");
    expect(bar().find(".spelling-bar__fix-all").text()).toBe("Fix all (2)");
    await bar().find(".spelling-bar__fix-all").trigger("click");
    expect(view().state.doc.toString()).toBe("the cta the");
    await settle();
    expect(bar().find(".spelling-bar__count").text()).toBe("1 / 1");
    await bar().trigger("keydown", { key: "1", code: "Digit2", altKey: true });
    expect(view().state.doc.toString()).toBe("the ten the");
    await settle();
    expect(bar().find(".spelling-bar__done").text()).toBe("No misspellings left");
    await vi.advanceTimersByTimeAsync(1499);
    expect(bar().exists()).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(bar().exists()).toBe(false);
    expect(editor.find(".spelling-pill").exists()).toBe(false);
  });
});

describe("NoteEditor context menu", () => {
  let calls: RecordedCall[] = [];
  beforeEach(() => {
    document.body.appendChild(document.createElement("div")).id = "tsl-popups";
    calls = installFakeBridge();
  });
  afterEach(() => document.getElementById("tsl-popups")?.remove());

  async function rawEditorWith(content: string) {
    await mountEditor(note("plan", null, 0, { content }));
    return (from: number, to: number) => view().dispatch({ selection: { anchor: from, head: to } });
  }

  async function rightClickThen(...path: string[]) {
    await rightClickAnd(() => {}, ...path);
  }

  /** A right click, `meanwhile` while the menu is open, then the items of `path` pressed. */
  async function rightClickAnd(meanwhile: () => void, ...path: string[]) {
    const opening = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 30, clientY: 40 });
    wrapper!.find(".editor-container").element.dispatchEvent(opening);
    expect(opening.defaultPrevented).toBe(true);
    await wrapper!.vm.$nextTick();
    meanwhile();
    for (const name of path) {
      document.querySelector(`[data-item="${name}"]`)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
      await wrapper!.vm.$nextTick();
    }
    await eventually(() => expect(document.querySelector(".note-context-menu")).toBeNull());
  }

  const clipboardWrites = () => calls.filter((call) => call.name === "plugin:clipboard-manager|write_text").map((call) => call.args?.text);

  it("copies the selection as plain text", async () => {
    const select = await rawEditorWith("Buy milk #tag[shop] +num[2] today");
    select(0, 27);
    await rightClickThen("copy-format", "format-plain-text");
    await eventually(() => expect(clipboardWrites()).toEqual(["Buy milk [shop] [2]"]));
  });

  it.each([
    { path: ["copy-format", "format-plain-text"], written: "milk [shop]", remaining: "Buy milk #tag[shop] today" },
    { path: ["cut"], written: "milk #tag[shop]", remaining: "Buy  today" },
  ])("$path acts on the selection the right click was made on, though it collapsed since", async ({ path, written, remaining }) => {
    const select = await rawEditorWith("Buy milk #tag[shop] today");
    select(4, 19);
    // As the release of the right button arrives in the window: a plain click at the pointer.
    await rightClickAnd(() => select(2, 2), ...path);
    await eventually(() => expect(clipboardWrites()).toEqual([written]));
    expect(view().state.doc.toString()).toBe(remaining);
  });

  it("cuts the selection: the rest goes out as the content and is saved 300 ms later", async () => {
    const select = await rawEditorWith("keep this, drop that");
    select(9, 20);
    await rightClickThen("cut");
    await eventually(() => expect(wrapper!.emitted("update:content")?.at(-1)).toEqual(["keep this"]));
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

  it("prefills a shopping list at the cursor", async () => {
    const select = await rawEditorWith("Start\nEnd");
    select(6, 6);
    await rightClickThen("prefill", "prefill-shopping-list");
    const text = view().state.doc.toString();
    expect(text.startsWith("Start\n- ShoppingList =sum[0]\n  - [ ] Product1 +num[0]\n")).toBe(true);
    expect(text.endsWith("  - [ ] Product10 +num[0]End")).toBe(true);
  });

  it("prefills the picked day's work week where the right click was", async () => {
    const select = await rawEditorWith("Week:");
    select(5, 5);
    await rightClickThen("prefill", "prefill-work-week");
    await wrapper!.vm.$nextTick();
    const day = document.querySelector<HTMLElement>('.week-calendar__day[data-date]:not(.muted)')!;
    const picked = day.dataset.date!;
    day.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    await wrapper!.vm.$nextTick();
    expect(document.querySelector(".week-calendar")).toBeNull();
    const text = view().state.doc.toString();
    expect(text).toMatch(/^Week:- Week \d+ =tsum\[00:00\]\n/);
    expect(text).toContain(`!when[${picked}]`);
  });

  it("opens the developer tools through the shell", async () => {
    await rawEditorWith("text");
    await rightClickThen("open-devtools");
    expect(calls.map((call) => call.name)).toContain("toggle_devtools");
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

describe("NoteEditor search hits", () => {
  const selected = () => {
    const { state } = view();
    return state.sliceDoc(state.selection.main.from, state.selection.main.to);
  };

  it("holds a hit until the editor of the note just opened has its text, then selects it", async () => {
    const shown = note("Beds", null, 0, { content: "basil, then Basil" });
    const pending = mountEditor(shown);
    (wrapper!.vm as unknown as { navigateToHit: (text: string, occurrence: number) => void }).navigateToHit("BASIL", 1);
    await pending;
    vi.useRealTimers();
    await eventually(() => expect([selected(), view().state.selection.main.from]).toStrictEqual(["Basil", 12]));
  });

  it("drops a hit still waiting when another note opens", async () => {
    const first = note("Beds", null, 0, { content: "basil" });
    const pending = mountEditor(first);
    (wrapper!.vm as unknown as { navigateToHit: (text: string, occurrence: number) => void }).navigateToHit("basil", 0);
    await wrapper!.setProps({ note: note("Other", null, 1, { content: "basil" }) });
    await pending;
    vi.useRealTimers();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(selected()).toBe("");
  });
});
