import { describe, expect, it } from "vitest";
import { mount } from "@vue/test-utils";
import FocusedNoteHeader from "./FocusedNoteHeader.vue";

const header = (props: Record<string, unknown>) =>
  mount(FocusedNoteHeader, { props: { title: "Beds", editorMode: "milkdown", breadcrumbs: [], ...props } });

describe("the focused note header", () => {
  it.each([
    ["a root note shows its own title", "Beds", [], ["Beds"]],
    ["an untitled root note shows the placeholder", "", [], ["Note title"]],
    [
      "a note with ancestors shows only their path, from the root down",
      "Beds",
      [
        { id: "g", title: "Garden" },
        { id: "y", title: "" },
      ],
      ["Garden", "›", "Note title", "›"],
    ],
  ])("%s", (_case, title, breadcrumbs, shown) => {
    const wrapper = header({ title, breadcrumbs });
    const parts = wrapper.findAll(".focused-note-header__crumb, .focused-note-header__sep, .focused-note-header__title");
    expect(parts.map((part) => part.text())).toStrictEqual(shown);
  });

  it("goes back, to an ancestor, and switches the editor, marking the current mode", async () => {
    const wrapper = header({ editorMode: "raw", breadcrumbs: [{ id: "g", title: "Garden" }] });
    const modes = wrapper.findAll(".focused-note-header__modes button");
    expect(modes.map((mode) => [mode.attributes("title"), mode.classes("active")])).toStrictEqual([
      ["Rich editor (Tessaline)", false],
      ["Raw markdown", true],
    ]);
    await wrapper.get(".focused-note-header__back").trigger("click");
    await wrapper.get(".focused-note-header__crumb").trigger("click");
    await modes[0]!.trigger("click");
    expect([wrapper.emitted("back"), wrapper.emitted("navigate-breadcrumb"), wrapper.emitted("set-editor-mode")]).toStrictEqual([
      [[]],
      [["g"]],
      [["milkdown"]],
    ]);
    expect(wrapper.get(".focused-note-header__back").attributes("title")).toBe("Back");
  });
});
