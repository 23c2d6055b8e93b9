// The entry form and the mention picker as the user meets them: the alias suggestion, the
// duplicate hint, the refusals, the own-tree scope and its widening, and rows that cannot be picked.
import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import type { Note } from "../../../api/commands/notes";
import { installFakeBridge } from "../../../testing/fakeBridge";
import { note, noteId } from "../../../testing/notes";
import { defaultEntryFields, type EntryFields } from "./entryFields";
import RefEntryFormPopover from "./RefEntryFormPopover.vue";
import RefPickerPopover from "./RefPickerPopover.vue";

const card = (name: string, marker: string) => ["***", `### ${name} #ref[${marker}]`, "***"].join("\n\n");
const anchorRect = { left: 10, top: 10, right: 10, bottom: 24 };

let vaultNotes: Note[] = [];
let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
  installFakeBridge((name) => (name === "get_notes_for_ref_lookup" ? vaultNotes : name === "get_tags" || name === "get_templates" ? [] : null));
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.replaceChildren();
});

const press = (key: string) => document.body.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
const input = (selector: string) => document.querySelector<HTMLInputElement>(selector)!;
async function typeInto(selector: string, text: string) {
  const el = input(selector);
  el.value = text;
  el.dispatchEvent(new Event("input"));
  await nextTick();
}

async function form(initial: Partial<EntryFields>, currentNoteId: string | null, editNodePos: number | null = null) {
  wrapper = mount(RefEntryFormPopover, {
    attachTo: document.body,
    props: { visible: true, anchorRect, initialFields: { ...defaultEntryFields(), ...initial }, editNodePos, currentNoteId },
  });
  await flushPromises();
  return wrapper;
}
const confirmPress = async () => {
  document.querySelector(".ref-entry-form__confirm")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
  await nextTick();
};

describe("the entry form", () => {
  it("suggests the alias from the name until the alias is typed, and an opened alias is never replaced", async () => {
    const created = await form({}, null);
    await typeInto(".ref-entry-form__name", "Ada Byron King");
    expect(input(".ref-entry-form__alias").value).toBe("A.K.");
    await typeInto(".ref-entry-form__alias", "Ada");
    await typeInto(".ref-entry-form__name", "Grace");
    expect(input(".ref-entry-form__alias").value).toBe("Ada");
    created.unmount();
    await form({ name: "Bob", alias: "B." }, null, 4);
    await typeInto(".ref-entry-form__name", "Grace Hopper");
    expect(input(".ref-entry-form__alias").value).toBe("B.");
  });

  it("names the other entries using the alias, not the one being edited", async () => {
    vaultNotes = [note("People", null, 0, { content: [card("Ada", "alias=A."), card("Abe", "alias=A.")].join("\n\n") })];
    await form({ name: "Ada", alias: "A." }, noteId("People"), 0);
    expect(document.querySelector(".ref-entry-form__duplicates")).toBeNull();
    await typeInto(".ref-entry-form__alias", "A.");
    expect(document.querySelector(".ref-entry-form__duplicates")).toBeNull();
    // Editing a card opened with another alias: both entries of the note now share it.
    wrapper!.unmount();
    await form({ name: "Cy", alias: "C." }, noteId("People"), 0);
    await typeInto(".ref-entry-form__alias", "A.");
    expect([...document.querySelectorAll(".ref-entry-form__duplicate")].map((row) => row.textContent!.trim())).toEqual([
      "Ada People",
      "Abe People",
    ]);
  });

  const refusals: [string, Partial<EntryFields>, string][] = [
    ["a bar in the alias", { alias: "A|B" }, "An alias cannot hold"],
    ["a bracket in the alias", { alias: "A]" }, "An alias cannot hold"],
    ["a line break in the alias", { alias: "A\nB" }, "An alias cannot hold"],
    ["a bar in the colour", { color: "#fff|x" }, "A colour cannot hold"],
  ];
  it.each(refusals)("refuses %s with a clear text, and confirms once it is mended", async (_name, fields, text) => {
    const popover = await form(fields, null);
    await confirmPress();
    expect(popover.emitted("confirm")).toBeUndefined();
    expect(document.querySelector(".ref-entry-form__error")!.textContent).toContain(text);
    await typeInto(".ref-entry-form__alias", "A.B.");
    await typeInto('input[type="color"]', "#112233");
    await confirmPress();
    expect(popover.emitted("confirm")![0]![0]).toMatchObject({ alias: "A.B.", color: "#112233" });
  });

  it("adds extra fields, refusing the base fields' labels in any case", async () => {
    const popover = await form({}, null);
    const add = async (label: string) => {
      await typeInto(".ref-entry-form__new-label", label);
      input(".ref-entry-form__new-label").dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
      await nextTick();
      return document.querySelector(".ref-entry-form__error")?.textContent ?? null;
    };
    expect(await add("ALIAS")).toBe('"ALIAS" is a reserved field name.');
    expect(await add("tags")).toBe('"tags" is a reserved field name.');
    expect(await add("Tagline")).toBeNull();
    expect(popover.emitted("confirm")).toBeUndefined();
    await confirmPress();
    expect((popover.emitted("confirm")![0]![0] as EntryFields).extraFields).toEqual([{ label: "Tagline", value: "" }]);
  });
});

describe("the mention picker", () => {
  // Me under Home holds one entry without an alias; three entries live elsewhere.
  const tree = () => [
    note("Home", null, 0),
    note("Me", "Home", 0, { content: card("Nameless", "") }),
    note("Far", null, 1, { content: [card("Ada", "alias=A."), card("Bob", "alias=B.")].join("\n\n") }),
    note("Farther", null, 2, { content: card("Cy", "alias=C.") }),
  ];
  const rowTexts = () => [...document.querySelectorAll(".ref-picker__row .ref-picker__name")].map((el) => el.textContent);

  it("shows this note's tree first, widens on Tab, and grouped by note", async () => {
    vaultNotes = tree().map((n) => (n.title === "Me" ? { ...n, content: "" } : n));
    wrapper = mount(RefPickerPopover, { attachTo: document.body, props: { visible: true, anchorRect, currentNoteId: noteId("Me") } });
    await flushPromises();
    expect(document.querySelector(".ref-picker__empty")!.textContent).toBe("No matching entries");
    expect(document.querySelector(".ref-picker__more")!.textContent).toContain("+3 more outside this note's tree");
    press("Tab");
    await nextTick();
    expect(rowTexts()).toEqual(["Ada", "Bob", "Cy"]);
    expect([...document.querySelectorAll(".ref-picker__group-title")].map((el) => el.firstChild!.textContent!.trim())).toEqual(["Far", "Farther"]);
    expect(document.querySelector(".ref-picker__scope")!.textContent).toBe("Searching everywhere");
    press("ArrowUp");
    press("Enter");
    expect(wrapper.emitted("select")).toEqual([["C."]]);
  });

  it("shows an entry without an alias but never picks it", async () => {
    vaultNotes = tree();
    wrapper = mount(RefPickerPopover, { attachTo: document.body, props: { visible: true, anchorRect, currentNoteId: noteId("Me") } });
    await flushPromises();
    expect(rowTexts()).toEqual(["Nameless"]);
    const row = document.querySelector(".ref-picker__row")!;
    expect(row.classList.contains("ref-picker__row--disabled")).toBe(true);
    press("Enter");
    row.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(wrapper.emitted("select")).toBeUndefined();
  });
});
