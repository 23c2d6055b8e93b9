// The insert menu's pop-up and the tag dropdown: rows, dimmed rows, and the keys they take first.
import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import type { Tag } from "../../api/commands/tags";
import { helpInShort } from "../../help/helpTopics";
import { messages } from "../../i18n/messages";
import { createCommandTable } from "../../shell/commands";
import TagPickerDropdown from "../chips/tag/TagPickerDropdown.vue";
import { insertCatalog } from "./insertCatalog";
import InsertMenuPopover from "./InsertMenuPopover.vue";

let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.replaceChildren();
});

const anchorRect = { left: 10, top: 10, right: 10, bottom: 24 };
const press = (key: string) => {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  document.body.dispatchEvent(event);
  return event.defaultPrevented;
};
const rows = () => [...document.querySelectorAll<HTMLElement>(".insert-menu-row")];

/** Every item's command, built unless named in `unbuilt`. */
const itemCommands = (unbuilt: string[] = []) =>
  createCommandTable(
    insertCatalog.map((item) => ({ id: item.id, labelKey: item.labelKey, run: unbuilt.includes(item.id) ? undefined : () => {} })),
  );

async function menu(props: Record<string, unknown>, unbuilt: string[] = []) {
  wrapper = mount(InsertMenuPopover, {
    attachTo: document.body,
    props: { visible: true, anchorRect, query: "", inListItem: false, group: null, commands: itemCommands(unbuilt), ...props },
  });
  await nextTick();
  await nextTick();
  return wrapper;
}

describe("insert menu pop-up", () => {
  it("dims the list-only rows outside a list item and closes on Enter there without choosing", async () => {
    const popover = await menu({ query: "amount" });
    const [num] = rows();
    expect(num!.classList.contains("insert-menu-row--disabled")).toBe(true);
    expect(num!.hasAttribute("data-disabled")).toBe(true);
    expect(num!.title).toBe("Only inside a list item");
    expect(press("Enter")).toBe(false);
    expect(popover.emitted("cancel")).toHaveLength(1);
    expect(popover.emitted("select")).toBeUndefined();
  });

  it("dims an item not built yet wherever the cursor is, says so, and skips it for the active row", async () => {
    const popover = await menu({ group: "count", inListItem: true }, ["num"]);
    const [num, tnum] = rows();
    expect(num!.classList.contains("insert-menu-row--disabled")).toBe(true);
    expect(num!.title).toBe("Number — not available yet");
    expect(tnum!.classList.contains("insert-menu-row--active")).toBe(true);
    num!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(popover.emitted("select")).toBeUndefined();
  });

  it("opens a toolbar group with its first available row active and the typing hint", async () => {
    const popover = await menu({ group: "count", inListItem: true });
    expect(rows().map((row) => row.dataset.item)).toStrictEqual(["num", "tnum"]);
    expect(document.querySelector(".insert-menu-section")).toBeNull();
    expect(rows()[0]!.classList.contains("insert-menu-row--active")).toBe(true);
    expect(document.querySelector(".insert-menu")!.textContent).toContain("Type +num to skip this menu next time");
    expect(press("ArrowDown")).toBe(true);
    expect(press("Enter")).toBe(true);
    expect(popover.emitted("select")).toStrictEqual([["tnum"]]);
  });

  it("titles an available row with its help topic's summary in the interface language, and shows the active one's", async () => {
    messages.global.setLocaleMessage("ru", (await import("../../i18n/locales/ru.json")).default);
    const titles = () => Object.fromEntries(rows().map((row) => [row.dataset.item, row.title]));
    const hint = () => document.querySelector(".insert-menu__hint")?.textContent;
    try {
      const popover = await menu({ query: "" });
      expect(titles()).toMatchObject({ tag: "Label a line with a tag.", now: helpInShort("when", "en"), h1: "", num: "Only inside a list item" });
      expect(hint()).toBe("Label a line with a tag.");
      messages.global.locale.value = "ru";
      await popover.setProps({ query: "tag" });
      expect(titles()).toMatchObject({ tag: "Пометить строку тегом." });
      expect(hint()).toBe("Пометить строку тегом.");
    } finally {
      messages.global.locale.value = "en";
    }
  });

  it("has no active row outside a list item in the count group, and Enter closes it", async () => {
    const popover = await menu({ group: "count" });
    expect(document.querySelector(".insert-menu-row--active")).toBeNull();
    press("Enter");
    expect(popover.emitted("cancel")).toHaveLength(1);
  });

  it("cancels when the query leaves no row", async () => {
    const popover = await menu({ query: "he" });
    await popover.setProps({ query: "hezzz" });
    expect(popover.emitted("cancel")).toHaveLength(1);
  });
});

describe("tag dropdown", () => {
  const tags: Tag[] = ["work", "Home", "working"].map((name, i) => ({ id: String(i).padStart(32, "0"), name, color: "#89b4fa", created_at: "" }));

  it("filters by name ignoring case, moves with the arrows and picks with Enter", async () => {
    wrapper = mount(TagPickerDropdown, { attachTo: document.body, props: { tags, query: "WO", anchorRect, visible: true } });
    await nextTick();
    expect([...document.querySelectorAll(".tag-picker-item")].map((row) => row.textContent?.trim())).toStrictEqual(["work", "working"]);
    press("ArrowUp");
    press("Enter");
    expect(wrapper.emitted("select")).toStrictEqual([[tags[2]]]);
  });

  it("does nothing on Enter with no matching tag and stays open", async () => {
    wrapper = mount(TagPickerDropdown, { attachTo: document.body, props: { tags, query: "zz", anchorRect, visible: true } });
    await nextTick();
    expect(document.querySelector(".tag-picker-empty")!.textContent).toBe("No matching tags");
    expect(press("Enter")).toBe(true);
    expect(wrapper.emitted("select")).toBeUndefined();
    expect(wrapper.emitted("cancel")).toBeUndefined();
  });
});
