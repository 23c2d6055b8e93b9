// The editor toolbar: what each form shows, every control through the window's commands, and the
// text size kept as the editor font's override (none at the theme's own size).
import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { computed, ref } from "vue";
import { commandsKey } from "../../shell/commands";
import { editorFontOverrideKey } from "../../shell/rootProvides";
import { recordingCommands } from "../../testing/commands";
import EditorToolbar from "./EditorToolbar.vue";
import { storeEditorTextSize } from "./textSize";

let wrapper: VueWrapper | null = null;
const variable = "--font-size-editor";

// The appearance overrides as the root keeps them.
const overrides = ref<Record<string, string>>({});
const styles = {
  setPickerOverride: (name: string, value: string) => (overrides.value = { ...overrides.value, [name]: value }),
  resetPickerOverride: (name: string) => {
    const rest = { ...overrides.value };
    delete rest[name];
    overrides.value = rest;
  },
};

beforeEach(() => {
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
  overrides.value = {};
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.replaceChildren();
});

function mountToolbar(props: Record<string, unknown> = {}, rich = true) {
  const commands = recordingCommands({ root: { editorTools: () => ({ rich: () => rich }) as never } });
  // The text size is stored as the root stores it; every other command is recorded.
  const table = {
    ...commands.table,
    run: (id: string, ...args: unknown[]) =>
      id === "set-editor-text-size" ? (storeEditorTextSize(styles, args[0] as number), true) : commands.table.run(id, ...args),
  };
  const fontOverride = computed(() => overrides.value[variable]);
  wrapper = mount(EditorToolbar, {
    attachTo: document.body,
    global: { provide: { [commandsKey as symbol]: table, [editorFontOverrideKey]: fontOverride } },
    props: { mode: "milkdown", openInsertGroup: null, viewOnly: false, filtersEnabled: false, foldsEnabled: true, ...props },
  });
  return commands.ran;
}

const override = () => overrides.value[variable];
const sizeShown = () => wrapper!.find(".editor-toolbar__size").text();

describe("EditorToolbar", () => {
  it.each([
    { name: "rich", props: {}, shown: [".editor-toolbar__format", ".insert-group-btn", ".fold-toggle", ".filter-toggle", ".editor-toolbar__find"], hidden: [".editor-toolbar__more"] },
    { name: "raw", props: { mode: "raw" }, shown: [".editor-toolbar__zoom-in", ".editor-toolbar__find"], hidden: [".editor-toolbar__format", ".insert-group-btn", ".fold-toggle", ".filter-toggle"] },
    { name: "view-only", props: { viewOnly: true }, shown: [".editor-toolbar__more"], hidden: [".editor-toolbar__format", ".insert-group-btn", ".editor-toolbar__find", ".editor-toolbar__zoom-in"] },
  ])("the $name form shows its controls and no others", ({ props, shown, hidden }) => {
    mountToolbar(props);
    for (const selector of shown) expect(wrapper!.find(selector).exists(), selector).toBe(true);
    for (const selector of hidden) expect(wrapper!.find(selector).exists(), selector).toBe(false);
  });

  it("runs each control's command with the arguments the note editor acts on", async () => {
    const ran = mountToolbar();
    const clicks: [selector: string, command: string, args: unknown[]][] = [
      [".editor-toolbar__format--bold", "format-bold", []],
      [".editor-toolbar__format--italic", "format-italic", []],
      [".editor-toolbar__format--strikethrough", "format-strikethrough", []],
      [".editor-toolbar__format--code", "format-code", []],
      [".editor-toolbar__format--link", "format-link", []],
      [".editor-toolbar__find", "find", []],
      // The switches ask for the other state than the one they show.
      [".fold-toggle", "toggle-folds", [false]],
      [".filter-toggle", "toggle-filters", [true]],
    ];
    for (const [selector, command, args] of clicks) {
      ran.length = 0;
      await wrapper!.find(selector).trigger("click");
      expect(ran, selector).toStrictEqual([[command, args]]);
    }
    ran.length = 0;
    await wrapper!.find(".insert-group-btn--count").trigger("click");
    expect(ran).toHaveLength(1);
    expect(ran[0]![0]).toBe("toggle-insert-group");
    expect(ran[0]![1][0]).toBe("count");
    expect(Object.keys(ran[0]![1][1] as object).sort()).toStrictEqual(["bottom", "left", "right", "top"]);
  });

  it("titles each symbol menu with its name and its items, and marks the open one", async () => {
    mountToolbar({ openInsertGroup: "point" });
    const buttons = wrapper!.findAll(".insert-group-btn");
    expect(buttons.map((button) => button.find(".insert-group-btn__sigil").text())).toStrictEqual(["#", "@", "!", "+", "=", "¶"]);
    expect(buttons[0]!.attributes("title")).toBe("# Name it: Tag, Entry");
    expect(buttons[1]!.attributes("title")).toBe("@ Point at it: Entry reference, Note mention, Secret");
    expect(buttons.map((button) => button.classes("active"))).toStrictEqual([false, true, false, false, false, false]);
  });

  it("zooms down to 60 % and back, with no override at 100", async () => {
    mountToolbar();
    const smaller = wrapper!.find(".editor-toolbar__zoom-out");
    for (let step = 0; step < 5; step += 1) await smaller.trigger("click");
    expect(sizeShown()).toBe("60%");
    expect(override()).toBe("0.6rem");
    expect(smaller.attributes("disabled")).toBeDefined();
    for (let step = 0; step < 4; step += 1) await wrapper!.find(".editor-toolbar__zoom-in").trigger("click");
    expect(sizeShown()).toBe("100%");
    expect(override()).toBeUndefined();
    expect(overrides.value).not.toHaveProperty(variable);
  });

  it("stops at 200 %", async () => {
    styles.setPickerOverride(variable, "1.9rem");
    mountToolbar();
    const larger = wrapper!.find(".editor-toolbar__zoom-in");
    await larger.trigger("click");
    await larger.trigger("click");
    expect(sizeShown()).toBe("200%");
    expect(override()).toBe("2rem");
    expect(larger.attributes("disabled")).toBeDefined();
  });

  it.each([
    { stored: "18px", shown: "100%", afterStep: "1.1rem" },
    { stored: "1.2rem", shown: "120%", afterStep: "1.3rem" },
    { stored: "1.25rem", shown: "125%", afterStep: "1.35rem" },
    { stored: "large", shown: "100%", afterStep: "1.1rem" },
  ])("reads an override of $stored as $shown", async ({ stored, shown, afterStep }) => {
    styles.setPickerOverride(variable, stored);
    mountToolbar();
    expect(sizeShown()).toBe(shown);
    await wrapper!.find(".editor-toolbar__zoom-in").trigger("click");
    expect(override()).toBe(afterStep);
  });

  it("opens the view-only form's More menu, runs an item and closes", async () => {
    const ran = mountToolbar({ viewOnly: true });
    const more = wrapper!.find(".editor-toolbar__more");
    expect(more.text()).toBe("⋯");
    await more.trigger("click");
    const menu = document.querySelector("#tsl-popups .editor-toolbar__menu");
    expect(menu?.querySelector(".editor-toolbar__zoom-in")).not.toBeNull();
    (menu!.querySelector(".editor-toolbar__find") as HTMLElement).click();
    await wrapper!.vm.$nextTick();
    expect(ran).toStrictEqual([["find", []]]);
    expect(document.querySelector("#tsl-popups .editor-toolbar__menu")).toBeNull();
  });
});
