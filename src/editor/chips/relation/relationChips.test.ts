// Relations in the rich editor: the marker read and written cleaned, the chip's state against the
// notes, the card's "Update title", the jump, the picker's trigger, and the picker's section list.
import { DOMParser, DOMSerializer } from "@milkdown/kit/prose/model";
import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import type { Note } from "../../../api/commands/notes";
import { installFakeBridge, type RecordedCall } from "../../../testing/fakeBridge";
import { headlessEditor, type HeadlessEditor } from "../../../testing/headlessEditor";
import { note, noteId } from "../../../testing/notes";
import RelPickerPopover from "./RelPickerPopover.vue";

let vaultNotes: Note[] = [];
let calls: RecordedCall[] = [];
let open: HeadlessEditor[] = [];
let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.appendChild(document.createElement("div")).id = "tsl-popups";
  vaultNotes = [];
  calls = installFakeBridge((name) => (name === "get_all_notes" ? vaultNotes : name === "get_notes_for_ref_lookup" ? [] : null));
});
afterEach(async () => {
  for (const editor of open) await editor.destroy();
  open = [];
  wrapper?.unmount();
  wrapper = null;
  document.body.replaceChildren();
});
async function editorOver(stored: string) {
  const editor = await headlessEditor(stored, { notes: vaultNotes });
  open.push(editor);
  return editor;
}
const chips = (editor: HeadlessEditor) => [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-rel-chip")];
const plans = () => note("Plans", null, 0, { title: "Plans 2025", content: "## Budget\n\nFirst line" });
const id = noteId("Plans");

describe("the relation chip", () => {
  it("reads id, title and heading, escaped or not, and writes them cleaned in their order", async () => {
    const editor = await editorOver(`@rel[title=Q[1|id=${id}] @rel\\[heading=A|id=x] @rel[]`);
    expect(chips(editor).map((chip) => [chip.dataset.id, chip.dataset.title, chip.dataset.heading, chip.textContent])).toEqual([
      [id, "Q[1", "", "📄Q[1"],
      ["x", "", "A", "📄(untitled)"],
      ["", "", "", "📄(untitled)"],
    ]);
    expect(editor.markdown()).toBe(`@rel[id=${id}|title=Q(1] @rel[id=x|heading=A] @rel[]\n`);
  });

  it("copies mentions, relations and cards as HTML that reads back to their own nodes", async () => {
    const editor = await editorOver(`@ref[A.] @rel[id=${id}|title=Plans|heading=B]\n\n***\n\n### Ada #ref[alias=A.]\n\n***`);
    const schema = editor.view.state.schema;
    const host = document.createElement("div");
    host.append(DOMSerializer.fromSchema(schema).serializeFragment(editor.view.state.doc.content));
    expect(host.innerHTML).toBe(
      `<p><span data-type="ref-chip" class="tsl-ref-chip">A.</span> ` +
        `<span data-type="rel-chip" data-id="${id}" data-title="Plans" data-heading="B" class="tsl-rel-chip">Plans</span></p>` +
        `<div data-type="ref-entry" class="tsl-ref-entry">Ada</div>`,
    );
    const read: string[] = [];
    DOMParser.fromSchema(schema)
      .parse(host)
      .descendants((node) => {
        if (!node.isText && node.type.name !== "paragraph") read.push(`${node.type.name} ${JSON.stringify(node.attrs.alias ?? node.attrs.id ?? "")}`);
      });
    // The mention and the card keep no alias in their HTML; the relation keeps its three fields.
    expect(read).toEqual(['ref_chip ""', `rel_chip "${id}"`, 'ref_entry ""']);
  });

  it("is ok, drifted or unresolved against the notes the application holds, asking the backend nothing", async () => {
    vaultNotes = [plans()];
    const editor = await editorOver(
      [`@rel[id=${id}|title=Plans 2025]`, `@rel[id=${id}|title=Old]`, `@rel[id=${id}|title=Plans 2025|heading=Gone]`, "@rel[id=none|title=X]", "@rel[]"].join(" "),
    );
    const all = chips(editor);
    expect(all.map((chip) => [chip.dataset.relStatus, chip.className.replace("tsl-rel-chip", "").trim()])).toEqual([
      ["ok", ""],
      ["drifted", "tsl-rel-chip--drifted"],
      ["ok", "tsl-rel-chip--drifted"],
      ["missing", "tsl-rel-chip--unresolved"],
      ["missing", "tsl-rel-chip--unresolved"],
    ]);
    expect(calls.filter((call) => call.name === "get_all_notes")).toEqual([]);
    // The label keeps the stored title.
    expect(all[1]!.textContent).toBe("📄Old");
  });

  it("shows a rename or a lost section in the held list at once, on the chip and on its open card", async () => {
    vaultNotes = [plans()];
    const editor = await editorOver(`@rel[id=${id}|title=Plans 2025|heading=Budget] @rel[id=none|title=X]`);
    const [chip, missing] = chips(editor);
    expect(chip!.dataset.relStatus).toBe("ok");
    chip!.dispatchEvent(new MouseEvent("mouseenter"));
    const renamed = [note("Plans", null, 0, { title: "Plans 2026", content: "## Costs" })];
    editor.notes.value = renamed;
    await nextTick();
    expect(chip!.dataset.relStatus).toBe("drifted");
    expect(chip!.classList.contains("tsl-rel-chip--drifted")).toBe(true);
    expect(editor.syntax.relations.card.state.resolution).toMatchObject({ liveTitle: "Plans 2026", headingMissing: true });
    // A note that comes into the list resolves the chip that was missing it.
    editor.notes.value = [...renamed, note("Other", null, 1, { history_id: "none", title: "X" })];
    await nextTick();
    expect(missing!.dataset.relStatus).toBe("ok");
    // The label keeps the stored title.
    expect(chip!.textContent).toBe("📄Plans 2025");
  });

  it("takes the live title through the card's Update title, and then resolves ok", async () => {
    vaultNotes = [note("Plans", null, 0, { title: "Plans | 2026" })];
    const editor = await editorOver(`See @rel[id=${id}|title=Plans 2025]`);
    const chip = chips(editor)[0]!;
    expect(chip.dataset.relStatus).toBe("drifted");
    chip.dispatchEvent(new MouseEvent("mouseenter"));
    const relations = editor.syntax.relations;
    expect(relations.card.state).toMatchObject({ active: true, id, storedTitle: "Plans 2025" });
    expect(relations.card.state.resolution?.liveTitle).toBe("Plans / 2026");
    relations.updateTitle(editor.view);
    expect(relations.card.state.active).toBe(false);
    expect(editor.markdown()).toBe(`See @rel[id=${id}|title=Plans / 2026]\n`);
    expect(chips(editor)[0]!.dataset.relStatus).toBe("ok");
  });

  it("opens the target at its section on a click, and does nothing without an identity", async () => {
    const editor = await editorOver(`@rel[id=${id}|title=P|heading=Budget] @rel[id=${id}|title=P] @rel[]`);
    for (const chip of chips(editor)) chip.click();
    expect(editor.navigations).toEqual([
      ["rel", id, "Budget"],
      ["rel", id, null],
    ]);
  });

  it("is put in place of the trigger by the picker's choice", async () => {
    const editor = await editorOver("Link");
    editor.cursorAfter("Link");
    editor.type("@rel ");
    const relations = editor.syntax.relations;
    expect(relations.pickerView.active).toBe(true);
    relations.insertRelation(editor.view, relations.pickerView.insertPos, { id, title: "Q[1]", heading: "A|B" });
    expect(editor.markdown()).toBe(`Link@rel[id=${id}|title=Q(1)|heading=A/B]\n`);
  });
});

describe("the relation picker", () => {
  const press = (key: string) => document.body.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  const rowTitles = () => [...document.querySelectorAll(".rel-picker__row")].map((row) => row.textContent!.trim());

  it("lists the own tree, widens on Tab, and opens the section list of a note with headings", async () => {
    vaultNotes = [note("Home", null, 0), note("Me", "Home", 0), note("Kid", "Me", 0), plans()];
    wrapper = mount(RelPickerPopover, { attachTo: document.body, props: { visible: true, anchorRect: null, currentNoteId: noteId("Me"), notes: vaultNotes } });
    await flushPromises();
    expect(rowTitles()).toEqual(["📄KidHome › Me", "📄Home"]);
    expect(document.querySelector(".rel-picker__more")!.textContent).toContain("+1 more outside this note's tree");
    press("Tab");
    await nextTick();
    expect(rowTitles()).toEqual(["📄KidHome › Me", "📄Home", "📄Plans 2025"]);
    press("ArrowUp");
    press("Enter");
    await nextTick();
    expect(rowTitles()).toEqual(["Whole note", "Budget"]);
    // Escape goes back to the notes instead of closing.
    press("Escape");
    await nextTick();
    expect(wrapper.emitted("cancel")).toBeUndefined();
    expect(rowTitles()).toHaveLength(3);
    press("ArrowUp");
    press("Enter");
    await nextTick();
    press("ArrowDown");
    press("Enter");
    expect(wrapper.emitted("select")).toEqual([[{ id, title: "Plans 2025", heading: "Budget" }]]);
  });

  it("lists the page's notes as they stood at each opening, reading none from the backend", async () => {
    const first = [note("Home", null, 0), note("Me", "Home", 0)];
    wrapper = mount(RelPickerPopover, { attachTo: document.body, props: { visible: true, anchorRect: null, currentNoteId: noteId("Me"), notes: first } });
    await flushPromises();
    const grown = [...first, note("New", "Home", 1)];
    // A save landing while the picker is open leaves its rows as they were.
    await wrapper.setProps({ notes: grown });
    expect(rowTitles()).toEqual(["📄Home"]);
    await wrapper.setProps({ visible: false });
    await wrapper.setProps({ visible: true });
    await flushPromises();
    expect(rowTitles()).toEqual(["📄NewHome", "📄Home"]);
    expect(calls.map((call) => call.name)).toEqual([]);
  });

  it("draws only a window of thousands of notes, which the arrows and the search move over the whole list", async () => {
    const many = Array.from({ length: 3000 }, (_, i) => note(`N${String(i).padStart(4, "0")}`, null, i));
    wrapper = mount(RelPickerPopover, { attachTo: document.body, props: { visible: true, anchorRect: null, currentNoteId: noteId("N0000"), notes: many } });
    await flushPromises();
    const box = document.querySelector<HTMLElement>(".rel-picker__rows")!;
    const drawn = () => [...document.querySelectorAll<HTMLElement>(".rel-picker__row")];
    const activeRow = () => document.querySelector<HTMLElement>(".rel-picker__row.tsl-chip-picker__row--active")?.textContent?.trim();
    // A root with no children searches everywhere: 2,999 rows, a screen of them drawn.
    expect(document.querySelector(".rel-picker__scope")!.textContent).toBe("Searching everywhere");
    expect(drawn().length).toBeLessThan(100);
    expect(activeRow()).toBe("📄N0001");
    // ArrowUp wraps to the last row: it is drawn, marked and scrolled into the box's sight.
    press("ArrowUp");
    await nextTick();
    expect(activeRow()).toBe("📄N2999");
    expect(box.scrollTop).toBeGreaterThan(2998 * 20);
    expect(drawn().length).toBeLessThan(100);
    // The rows above stay reachable: ArrowDown wraps back to the first, at the top.
    press("ArrowDown");
    await nextTick();
    expect([activeRow(), box.scrollTop]).toEqual(["📄N0001", 0]);
    for (let step = 0; step < 40; step += 1) press("ArrowDown");
    await nextTick();
    expect(activeRow()).toBe("📄N0041");
    expect(box.scrollTop).toBeGreaterThan(0);
    press("Enter");
    expect(wrapper.emitted("select")).toEqual([[{ id: noteId("N0041"), title: "N0041" }]]);
    // A search over the whole list finds a row far below and makes it the first.
    const field = document.querySelector<HTMLInputElement>(".rel-picker__search")!;
    field.value = "n2500";
    field.dispatchEvent(new Event("input"));
    await nextTick();
    expect([drawn().map((row) => row.textContent!.trim()), activeRow(), box.scrollTop]).toEqual([["📄N2500"], "📄N2500", 0]);
  });

  it("chooses a note without headings at once", async () => {
    vaultNotes = [note("Home", null, 0), note("Me", "Home", 0)];
    wrapper = mount(RelPickerPopover, { attachTo: document.body, props: { visible: true, anchorRect: null, currentNoteId: noteId("Me"), notes: vaultNotes } });
    await flushPromises();
    press("Enter");
    expect(wrapper.emitted("select")).toEqual([[{ id: noteId("Home"), title: "Home" }]]);
  });
});
