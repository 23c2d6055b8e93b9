// Checklist statuses in the rich editor: the chip as stored and shown, the picker opened by the
// trigger or a chip, Done ticking a checklist item's box, the box itself, and Set Status.
import { Selection, TextSelection } from "@milkdown/kit/prose/state";
import { describe, expect, it } from "vitest";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import { useHeadlessEditors } from "../../../testing/headlessEditors";
import { selectionHasChecklistItems } from "./taskItems";

const editorOver = useHeadlessEditors();

/** The Markdown as this editor writes it, for a text given in any list style. */
const written = (editor: HeadlessEditor, markdown: string) => editor.write(editor.read(markdown));
const statusGroup = (editor: HeadlessEditor) => editor.syntax.statuses;

describe("status chips", () => {
  it("show the glyph in its colour with the label, and a key of their own as written, back unchanged", async () => {
    const text = "a !status[in-progress] b !status[waiting]\n";
    const editor = await editorOver(text);
    const chips = [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-status-chip")];
    expect(chips.map((chip) => [chip.textContent, chip.title, chip.dataset.status])).toStrictEqual([
      ["◐", "In progress", "in-progress"],
      ["waiting", "waiting", "waiting"],
    ]);
    expect(chips[1]!.style.color).toBe("var(--color-text-disabled)");
    expect(editor.markdown()).toBe(text);
  });

  it("follow the user's glyphs, never changing the text", async () => {
    const editor = await editorOver("x !status[done]\n");
    const statuses = editor.statuses.value.map((status) => (status.key === "done" ? { ...status, glyph: "☑" } : status));
    editor.statuses.value = statuses;
    await Promise.resolve();
    expect(editor.view.dom.querySelector(".tsl-status-chip")!.textContent).toBe("☑");
    expect(editor.markdown()).toBe("x !status[done]\n");
  });
});

describe("the status picker", () => {
  it("opens on the trigger after a blank, narrows by the query and writes the picked key in place", async () => {
    const editor = await editorOver("- [ ] call\n");
    editor.cursorAfter("call");
    editor.type(" !status def");
    const group = statusGroup(editor);
    expect([group.pickerView.active, group.pickerView.query]).toStrictEqual([true, "def"]);
    group.picker.apply(editor.view, "deferred");
    expect(editor.markdown()).toBe(written(editor, "- [ ] call !status[deferred]\n"));
  });

  it("does not open on a trigger glued to a word", async () => {
    const editor = await editorOver("");
    editor.type("x!status ");
    expect(statusGroup(editor).pickerView.active).toBe(false);
  });

  it("removes the trigger and the query on Escape", async () => {
    const editor = await editorOver("");
    editor.type("a !status in");
    expect(editor.press("Escape")).toBe(true);
    expect(editor.markdown().trimEnd()).toBe("a");
  });

  it.each([
    { name: "in a checklist item Done ticks the box and writes no status", text: "- [ ] call\n", after: "call", expected: "- [x] call\n" },
    { name: "in a plain paragraph Done is a status", text: "call\n", after: "call", expected: "call !status[done]\n" },
  ])("$name", async ({ text, after, expected }) => {
    const editor = await editorOver(text);
    editor.cursorAfter(after);
    editor.type(" !status ");
    statusGroup(editor).picker.apply(editor.view, "done");
    expect(editor.markdown().trimEnd()).toBe(written(editor, expected).trimEnd());
  });

  it.each([
    { name: "a press on a chip changes its status", pick: "failed", expected: "- [ ] call !status[failed] now\n" },
    { name: "Clear removes the chip", pick: null, expected: "- [ ] call  now\n" },
    { name: "Done in a checklist item ticks it and removes the chip", pick: "done", expected: "- [x] call now\n" },
  ])("$name", async ({ pick, expected }) => {
    const editor = await editorOver("- [ ] call !status[in-progress] now\n");
    editor.view.dom.querySelector(".tsl-status-chip")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    const group = statusGroup(editor);
    expect([group.picker.press.active, group.picker.press.currentStatus]).toStrictEqual([true, "in-progress"]);
    group.picker.apply(editor.view, pick);
    expect(group.picker.press.active).toBe(false);
    expect(editor.markdown()).toBe(written(editor, expected));
  });
});

describe("checklist boxes", () => {
  const press = (target: Element) => target.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, cancelable: true, button: 0 }));
  const pressBox = (editor: HeadlessEditor, index = 0) => press(editor.view.dom.querySelectorAll(".label-wrapper > .label")[index]!);

  it("ticked with the pointer lose their status chips with one blank each; unticked keep the text", async () => {
    const editor = await editorOver("- [ ] call !status[in-progress] now\n- [x] done !status[failed]\n");
    pressBox(editor, 0);
    pressBox(editor, 1);
    expect(editor.markdown()).toBe(written(editor, "- [x] call now\n- [ ] done !status[failed]\n"));
  });

  it("are not ticked by a press on the item's text", async () => {
    const editor = await editorOver("- [ ] call\n");
    const text = editor.view.dom.querySelector("li p")!;
    press(text);
    text.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(editor.markdown()).toStrictEqual(written(editor, "- [ ] call\n"));
  });
});

describe("Set Status on a selection", () => {
  const list = "- [ ] call\n- [ ] mail !status[deferred] and !status[failed]\n- plain\n- [x] paid\n";
  const setStatus = (editor: HeadlessEditor, key: string | null) => editor.syntax.operations["set-status"]!(editor.view, key ?? "");

  it.each([
    {
      name: "a status replaces each item's first chip or stands at the very start of its text",
      key: "failed",
      expected: "- [ ] !status[failed]call\n- [ ] mail !status[failed] and !status[failed]\n- plain\n- [x] !status[failed]paid\n",
    },
    { name: "Clear removes only the first chip", key: null, expected: "- [ ] call\n- [ ] mail  and !status[failed]\n- plain\n- [x] paid\n" },
    { name: "Done ticks every box and removes the chips", key: "done", expected: "- [x] call\n- [x] mail and\n- plain\n- [x] paid\n" },
  ])("$name", async ({ key, expected }) => {
    const editor = await editorOver(list);
    const { doc } = editor.view.state;
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.between(Selection.atStart(doc).$from, Selection.atEnd(doc).$to)));
    expect(selectionHasChecklistItems(editor.view.state)).toBe(true);
    setStatus(editor, key);
    expect(editor.markdown()).toBe(written(editor, expected));
  });

  it("with the cursor in a nested item applies to it and to every checklist item around it", async () => {
    const editor = await editorOver("- [ ] trip\n  - [ ] pack\n- [ ] other\n");
    editor.cursorAfter("pack");
    setStatus(editor, "in-progress");
    expect(editor.markdown()).toBe(written(editor, "- [ ] !status[in-progress]trip\n  - [ ] !status[in-progress]pack\n- [ ] other\n"));
  });

  it("finds no checklist item in plain text", async () => {
    const editor = await editorOver("plain\n\n- item\n");
    editor.cursorAfter("item");
    expect(selectionHasChecklistItems(editor.view.state)).toBe(false);
  });
});
