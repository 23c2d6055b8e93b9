// The list items of the rich editor: the marker each kind of item shows, numbers that follow
// the list, typing that leaves every marker alone, presses that tick nothing (the box's own press
// is in the checklist tests), the read-only lock, and a selected item.
import { describe, expect, it } from "vitest";
import { NodeSelection, TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { useHeadlessEditors } from "../../../testing/headlessEditors";

const editorOver = useHeadlessEditors();

const items = (view: EditorView) => [...view.dom.querySelectorAll<HTMLElement>(".milkdown-list-item-block")];
const labelOf = (item: HTMLElement) => item.querySelector<HTMLElement>(":scope > li > .label-wrapper > .label")!;
/** The position just after the first text node that reads `text`. */
function textEnd(view: EditorView, text: string): number {
  let found = -1;
  view.state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text === text) found = pos + node.nodeSize;
  });
  return found;
}
const press = (target: Element, button = 0) =>
  target.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, cancelable: true, button }));

describe("list item markers", () => {
  it("draws each kind of item's marker around its editable content", async () => {
    const { view } = await editorOver("- dot\n  1. first\n  2. second\n\n- [ ] open\n- [x] done\n");
    const shown = items(view).map((item) => {
      const li = item.firstElementChild as HTMLElement;
      expect(li.matches("li.list-item")).toBe(true);
      expect(li.querySelector(":scope > .label-wrapper")!.getAttribute("contenteditable")).toBe("false");
      expect(li.querySelector(":scope > .children > .content-dom")!.getAttribute("data-content-dom")).toBe("true");
      const label = labelOf(item);
      return [label.className, label.textContent, li.querySelector(".content-dom > p")!.textContent];
    });
    expect(shown).toEqual([
      ["milkdown-icon label bullet", "", "dot"],
      ["milkdown-icon label ordered", "1.", "first"],
      ["milkdown-icon label ordered", "2.", "second"],
      ["milkdown-icon label unchecked", "", "open"],
      ["milkdown-icon label checked", "", "done"],
    ]);
  });

  it("renumbers the items after one put in before them, and leaves every marker alone while typing", async () => {
    const { view } = await editorOver("1. one\n2. two\n3. three\n");
    const labels = items(view).map(labelOf);
    const changed = new Set<Node>();
    const observer = new MutationObserver((records) => records.forEach((record) => changed.add(record.target)));
    labels.forEach((label) => observer.observe(label, { attributes: true, childList: true, characterData: true, subtree: true }));
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, textEnd(view, "two"))));
    for (const char of "xyz") view.dispatch(view.state.tr.insertText(char));
    await Promise.resolve();
    expect(view.state.doc.child(0).child(1).textContent).toBe("twoxyz");
    expect([...changed]).toEqual([]);

    // A new item after the first: the two below it move on by one.
    view.dispatch(view.state.tr.split(textEnd(view, "one"), 2));
    expect(items(view).map((item) => labelOf(item).textContent)).toEqual(["1.", "2.", "3.", "4."]);
    observer.disconnect();
  });
});

describe("a press on a list item", () => {
  const TEXT = "- [ ] call !status[in-progress] now\n- [x] paid\n- plain\n";

  it("ticks nothing anywhere but on the box, nor with another button, nor while read-only", async () => {
    const editor = await editorOver(TEXT);
    const { view } = editor;
    const [open, , plain] = items(view);
    const li = open!.firstElementChild!;
    const before = view.state.doc;
    for (const target of [li, li.querySelector(".label-wrapper")!, li.querySelector(".children")!, li.querySelector("p")!, labelOf(plain!)]) press(target);
    press(labelOf(open!), 2);
    expect(view.state.doc.eq(before)).toBe(true);

    view.setProps({ editable: () => false });
    expect(labelOf(items(view)[0]!).className).toBe("milkdown-icon label unchecked readonly");
    press(labelOf(items(view)[0]!));
    expect(view.state.doc.eq(before)).toBe(true);
    expect(editor.changes).toEqual([]);
    view.setProps({ editable: () => true });
    expect(labelOf(items(view)[0]!).className).toBe("milkdown-icon label unchecked");
  });
});

describe("a selected list item", () => {
  it("is marked and can be dragged while selected", async () => {
    const { view } = await editorOver("- one\n- two\n");
    view.dispatch(view.state.tr.setSelection(NodeSelection.create(view.state.doc, view.state.doc.child(0).child(0).nodeSize + 1)));
    const [first, selected] = items(view);
    expect([selected!.classList.contains("selected"), selected!.firstElementChild!.classList.contains("ProseMirror-selectednode"), selected!.draggable]).toEqual([true, true, true]);
    expect(first!.classList.contains("selected")).toBe(false);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 3)));
    expect([selected!.classList.contains("selected"), selected!.firstElementChild!.classList.contains("ProseMirror-selectednode"), selected!.hasAttribute("draggable")]).toEqual([false, false, false]);
  });
});
