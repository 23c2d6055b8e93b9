import { afterEach, describe, expect, it } from "vitest";
import { mount } from "@vue/test-utils";
import { note, noteId } from "../testing/notes";
import NoteSidebar from "./NoteSidebar.vue";
import { buildNoteTree } from "../testing/noteTree";

afterEach(() => document.body.replaceChildren());

const notes = buildNoteTree([
  note("P", null, 0, { leaf_color: "#f38ba8" }),
  note("K", "P", 0),
  note("Plain", "P", 1, { leaf_color: "" }),
  note("R", null, 1),
]);

function sidebar(props: Record<string, unknown> = {}) {
  return mount(NoteSidebar, {
    props: { notes, selectedNoteId: null, expandedIds: new Set([noteId("P")]), treeActionMode: "leaf", ...props },
    attachTo: document.body,
  });
}

describe("NoteSidebar", () => {
  it("lays out the open rows with their depth, chevrons and leaf colours", () => {
    const wrapper = sidebar({ selectedNoteId: noteId("K") });
    const rows = wrapper.findAll(".tree-row");
    expect(rows.map((row) => row.get(".tree-row__title").text())).toStrictEqual(["P", "K", "Plain", "R"]);
    expect(rows.map((row) => row.attributes("style")?.match(/--depth: (\d)/)?.[1])).toStrictEqual(["0", "1", "1", "0"]);
    expect(rows[0]!.get(".tree-row__chevron").classes()).toContain("chevron--expanded");
    expect(rows[3]!.find(".chevron--collapsed").exists()).toBe(false);
    const washes = rows.map((row) => (row.attributes("style") ?? "").includes("#f38ba858"));
    expect(washes).toStrictEqual([true, true, false, false]);
    expect(rows.map((row) => row.classes("selected"))).toStrictEqual([false, true, false, false]);
  });

  it("emits what a row asks for without selecting it, and selects on a click of the row", async () => {
    const wrapper = sidebar();
    const row = wrapper.findAll(".tree-row")[0]!;
    await row.get(".tree-row__chevron").trigger("click");
    await row.get(".tree-row__delete").trigger("click");
    await row.get(".tree-row__handle").trigger("click");
    await row.trigger("contextmenu", { clientX: 30, clientY: 40 });
    expect(wrapper.emitted("select")).toBeUndefined();
    await row.trigger("click");
    expect([wrapper.emitted("toggle"), wrapper.emitted("delete"), wrapper.emitted("select")]).toStrictEqual([
      [[noteId("P")]],
      [[noteId("P")]],
      [[noteId("P")]],
    ]);
    expect(wrapper.emitted("open-leaf-color")).toStrictEqual([[{ noteId: noteId("P"), x: 30, y: 40 }]]);
  });

  it("creates a root note on Enter and empties the field; a sub-note only with a selection", async () => {
    const wrapper = sidebar();
    expect(wrapper.get(".create-panel__sub").attributes("disabled")).toBe("");
    const field = wrapper.get<HTMLInputElement>(".create-panel__title");
    await field.setValue("Shopping");
    await field.trigger("keydown", { key: "Enter" });
    expect([wrapper.emitted("create-root"), field.element.value]).toStrictEqual([[["Shopping"]], ""]);
    await wrapper.setProps({ selectedNoteId: noteId("R") });
    await field.setValue("Milk");
    await wrapper.get(".create-panel__sub").trigger("click");
    expect(wrapper.emitted("create-sub")).toStrictEqual([["Milk"]]);
  });

  it("has no drag handles while a search shows some rows, and says when none match", async () => {
    const wrapper = sidebar({ visibleIds: new Set([noteId("R")]), matchedIds: new Set([noteId("R")]) });
    expect(wrapper.findAll(".tree-row").map((row) => [row.get(".tree-row__title").text(), row.classes("matched")])).toStrictEqual([
      ["R", true],
    ]);
    expect(wrapper.find(".tree-row__handle").exists()).toBe(false);
    await wrapper.setProps({ visibleIds: new Set() });
    expect(wrapper.get(".note-tree__empty").text()).toBe("No notes match the current filter.");
    await wrapper.setProps({ notes: [], visibleIds: null });
    expect(wrapper.get(".note-tree__empty").text()).toBe("No notes yet — create one!");
  });

  it("lists a note's hits under its row: one as it is, several behind a toggle that opens and closes them", async () => {
    const hit = (text: string, index: number, occurrence = 0) => ({ text, index, length: 3, matchText: "sow", occurrence });
    const hitsByNoteId = new Map([
      [noteId("K"), [hit("K", -1), hit("Sow early", 0), hit("sow late", 10, 1)]],
      [noteId("R"), [hit("Sow once", 0)]],
    ]);
    const visible = new Set([noteId("P"), noteId("K"), noteId("R")]);
    const wrapper = sidebar({ visibleIds: visible, matchedIds: new Set([noteId("K"), noteId("R")]), hitsByNoteId });
    const lines = () =>
      wrapper.findAll(".tree-row, .tree-hit").map((line) => line.find(".tree-row__title").exists()
        ? `${line.get(".tree-row__title").text()} ${line.find(".tree-row__hits").exists() ? line.get(".tree-row__hits").text() : "-"}`
        : line.text());
    expect(lines()).toStrictEqual(["P -", "K 3", "3 hits", "R 1", "Sow once"]);
    await wrapper.get(".tree-hit--toggle").trigger("click");
    expect(lines()).toStrictEqual(["P -", "K 3", "3 hits", "K", "Sow early", "sow late", "R 1", "Sow once"]);
    await wrapper.findAll(".tree-hit")[3]!.trigger("click");
    expect(wrapper.emitted("navigate-hit")).toStrictEqual([[{ noteId: noteId("K"), hit: hit("sow late", 10, 1) }]]);
    expect(wrapper.emitted("select")).toBeUndefined();
    await wrapper.get(".tree-hit--toggle").trigger("click");
    expect(lines()).toStrictEqual(["P -", "K 3", "3 hits", "R 1", "Sow once"]);
  });
});
