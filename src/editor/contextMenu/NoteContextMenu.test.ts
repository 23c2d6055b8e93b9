import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import NoteContextMenu from "./NoteContextMenu.vue";

let wrapper: VueWrapper | null = null;

beforeEach(() => {
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = "";
});

const base = {
  x: 40,
  y: 60,
  hasSelection: false,
  milkdownMode: true,
  isChecklistItem: false,
  hasSecretsInSelection: false,
  checklistStatuses: [{ key: "done" as const, glyph: "✓", color: "#0a0", label: "Done" }],
  spelling: null,
  convertible: { time: 0, number: 0 },
};

function open(props: Record<string, unknown> = {}) {
  wrapper = mount(NoteContextMenu, { attachTo: document.body, props: { ...base, ...props } });
  return wrapper;
}

const item = (name: string) => document.querySelector<HTMLButtonElement>(`[data-item="${name}"]`);
const press = async (name: string) => {
  item(name)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
  await wrapper!.vm.$nextTick();
};
const disabled = (names: string[]) => names.filter((name) => item(name)!.disabled);

describe("NoteContextMenu entries per context", () => {
  it.each([
    { context: "no selection", props: {}, off: ["copy-with-secrets", "copy-format", "set-status", "extract-subnote"] },
    { context: "a selection", props: { hasSelection: true }, off: ["copy-with-secrets", "set-status"] },
    {
      context: "a selection of checklist items with secrets",
      props: { hasSelection: true, isChecklistItem: true, hasSecretsInSelection: true },
      off: [],
    },
    { context: "the raw editor", props: { milkdownMode: false, hasSelection: true }, off: ["copy-with-secrets", "insert-block", "set-status"] },
  ])("with $context the disabled items are $off", ({ props, off }) => {
    open(props);
    const all = ["copy", "copy-with-secrets", "copy-format", "cut", "paste", "paste-image", "select-all", "insert-block", "transform", "set-status", "extract-subnote", "prefill", "open-devtools"];
    expect(disabled(all)).toEqual(off);
  });

  it("shows the conversions' counts only when there is something to convert", async () => {
    open({ convertible: { time: 3, number: 0 } });
    await press("transform");
    expect(item("numbers-to-durations")!.textContent!.trim()).toBe("⏱️ Numbers to durations (3)");
    expect(item("numbers-to-durations")!.disabled).toBe(false);
    expect(item("durations-to-numbers")!.textContent!.trim()).toBe("🔢 Durations to numbers");
    expect(item("durations-to-numbers")!.disabled).toBe(true);
  });

  it("offers the plain-date conversion in the rich editor only", async () => {
    open({ milkdownMode: false });
    await press("transform");
    expect([item("convert-chips")!.textContent!.trim(), item("convert-chips")!.disabled]).toStrictEqual(["🕓 Convert plain text to chips…", true]);
  });

  it.each([
    { suggestions: null, shown: ["Looking for suggestions…"] },
    { suggestions: [], shown: ["No suggestions"] },
    { suggestions: ["hello", "hallo"], shown: ["hello", "hallo"] },
  ])("a misspelling with suggestions $suggestions shows $shown", ({ suggestions, shown }) => {
    open({ spelling: { word: "helo", from: 0, to: 4, suggestions } });
    const spellingPart = [...document.querySelectorAll(".ncm-word, .ncm-note, .ncm-suggestion")].map((el) => el.textContent!.trim());
    expect(spellingPart).toEqual(["helo", ...shown]);
    expect(document.body.textContent).toContain("Add “helo” to dictionary");
  });

  it("without a misspelling has no spelling part", () => {
    open();
    expect(document.querySelector(".ncm-word")).toBeNull();
    expect(document.body.textContent).not.toContain("Ignore");
  });
});

describe("NoteContextMenu events", () => {
  const ready = { hasSelection: true, isChecklistItem: true, hasSecretsInSelection: true, convertible: { time: 1, number: 2 } };

  it.each([
    { path: ["copy"], event: "copy", args: [] },
    { path: ["copy-with-secrets"], event: "copy-with-secrets", args: [] },
    { path: ["copy-format", "format-plain-text"], event: "copy-format", args: ["plain-text"] },
    { path: ["cut"], event: "cut", args: [] },
    { path: ["paste"], event: "paste", args: [] },
    { path: ["paste-image", "paste-image-blob"], event: "paste-image", args: ["blob"] },
    { path: ["paste-image", "paste-image-embedded"], event: "paste-image", args: ["embedded"] },
    { path: ["select-all"], event: "select-all", args: [] },
    { path: ["transform", "turn-into-checklist"], event: "turn-into-checklist", args: [] },
    { path: ["transform", "numbers-to-durations"], event: "convert-numbers", args: ["time"] },
    { path: ["transform", "durations-to-numbers"], event: "convert-numbers", args: ["number"] },
    { path: ["transform", "convert-chips"], event: "convert-chips", args: [] },
    { path: ["set-status", "status-done"], event: "set-status", args: ["done"] },
    { path: ["set-status", "status-clear"], event: "set-status", args: [null] },
    { path: ["extract-subnote"], event: "extract-subnote", args: [] },
    { path: ["insert-block"], event: "insert-block", args: [] },
    { path: ["prefill", "prefill-shopping-list"], event: "prefill-shopping-list", args: [] },
    { path: ["prefill", "prefill-work-week"], event: "prefill-work-week", args: [] },
    { path: ["open-devtools"], event: "open-devtools", args: [] },
  ])("$path emits $event $args", async ({ path, event, args }) => {
    open(ready);
    for (const name of path) await press(name);
    expect(wrapper!.emitted(event)).toEqual([args]);
  });

  it("a disabled item emits nothing", async () => {
    open();
    wrapper!.setProps({ milkdownMode: false });
    await wrapper!.vm.$nextTick();
    await press("extract-subnote");
    await press("copy-with-secrets");
    await press("insert-block");
    expect(wrapper!.emitted("extract-subnote")).toBeUndefined();
    expect(wrapper!.emitted("copy-with-secrets")).toBeUndefined();
    expect(wrapper!.emitted("insert-block")).toBeUndefined();
  });

  it("keeps one submenu open, and pressing its item again closes it", async () => {
    open(ready);
    await press("transform");
    await press("paste-image");
    expect(item("turn-into-checklist")).toBeNull();
    expect(item("paste-image-blob")).not.toBeNull();
    await press("paste-image");
    expect(item("paste-image-blob")).toBeNull();
  });

  it("keeps the editor's focus: a mouse-down on the menu is prevented", () => {
    open();
    const down = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    item("copy")!.dispatchEvent(down);
    expect(down.defaultPrevented).toBe(true);
  });

  it("picks a suggestion", async () => {
    open({ spelling: { word: "helo", from: 0, to: 4, suggestions: ["hello"] } });
    document.querySelector<HTMLElement>(".ncm-suggestion")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(wrapper!.emitted("spelling-replace")).toEqual([["hello"]]);
  });
});
