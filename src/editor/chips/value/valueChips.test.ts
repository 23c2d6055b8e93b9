// Value chips in the rich editor: reading and writing the four markers, totals kept current by
// edits inside their list, the inputs of +num and +tnum, the triggers and the arrow keys.
import { DOMParser, DOMSerializer } from "@milkdown/kit/prose/model";
import { TextSelection } from "@milkdown/kit/prose/state";
import { afterEach, describe, expect, it } from "vitest";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import { useHeadlessEditors } from "../../../testing/headlessEditors";
import { convertNumbersInSelection, convertibleInSelection } from "./numberConversion";

const editorOver = useHeadlessEditors();
afterEach(() => {
  document.body.replaceChildren();
});

const chipNames = new Set(["num_chip", "sum_chip", "tnum_chip", "tsum_chip"]);
function inlineOf(editor: HeadlessEditor): string[] {
  const parts: string[] = [];
  editor.view.state.doc.descendants((node) => {
    if (chipNames.has(node.type.name)) parts.push(`${node.type.name}:${node.attrs.value}`);
    else if (node.isText) parts.push(node.text!);
    return true;
  });
  return parts;
}

/** Types one character at the end of the line holding `text`, then deletes it again: an edit there. */
function touch(editor: HeadlessEditor, text: string) {
  editor.cursorAfter(text);
  editor.type("x");
  const { from } = editor.view.state.selection;
  editor.view.dispatch(editor.view.state.tr.delete(from - 1, from));
}

describe("reading and writing value markers", () => {
  const readings: [string, string[]][] = [
    ["a +num[2] b =sum[-3.25] c", ["a ", "num_chip:2", " b ", "sum_chip:-3.25", " c"]],
    ["+tnum[07:30] =tsum[100:00]", ["tnum_chip:450", " ", "tsum_chip:6000"]],
    // Not the stored form: plain text.
    ["+tnum[1:30] +num[.5] +num[1.] +num[ 3]", ["+tnum[1:30] +num[.5] +num[1.] +num[ 3]"]],
    ["`+num[2]`", ["+num[2]"]],
    ["# Head +num[4]", ["Head ", "num_chip:4"]],
  ];
  it.each(readings)("reads %j", async (stored, parts) => {
    expect(inlineOf(await editorOver(stored))).toStrictEqual(parts);
  });

  it("writes each chip as its marker in the stored form", async () => {
    const editor = await editorOver("* a +num[0.5] =sum[2] +tnum[51:15] =tsum[00:00]");
    expect(editor.markdown()).toBe("* a +num[0.5] =sum[2] +tnum[51:15] =tsum[00:00]\n");
  });

  it("copies as spans with data-value and pastes back, 0 where the value is missing", async () => {
    const editor = await editorOver("+num[1.5] =tsum[01:30]");
    const { schema } = editor.view.state;
    const html = DOMSerializer.fromSchema(schema).serializeFragment(editor.view.state.doc.content);
    const spans = [...(html.firstChild as HTMLElement).querySelectorAll("span")].map((span) => span.outerHTML);
    expect(spans).toStrictEqual([
      '<span data-type="num-chip" data-value="1.5" class="tsl-num-chip">1.5</span>',
      '<span data-type="tsum-chip" data-value="90" class="tsl-sum-chip tsl-tsum-chip">01:30</span>',
    ]);
    const host = document.createElement("div");
    host.innerHTML = '<p><span data-type="tnum-chip" data-value="450">x</span><span data-type="sum-chip"></span></p>';
    const pasted: string[] = [];
    DOMParser.fromSchema(schema).parse(host).descendants((node) => {
      if (chipNames.has(node.type.name)) pasted.push(`${node.type.name}:${node.attrs.value}`);
    });
    expect(pasted).toStrictEqual(["tnum_chip:450", "sum_chip:0"]);
  });
});

describe("list totals", () => {
  it("add up the leaves below, cascade without counting nested totals, and follow a grandchild", async () => {
    const editor = await editorOver("* Total =sum[0]\n  * Milk +num[2]\n  * Eggs +num[12]\n");
    expect(editor.markdown()).toContain("=sum[0]");
    touch(editor, "Milk ");
    expect(editor.markdown()).toBe("* Total =sum[14]\n  * Milk +num[2]\n  * Eggs +num[12]\n");
    const withGrandchild = await editorOver("* Total =sum[0]\n  * Milk +num[2]\n  * Eggs +num[12] =sum[0]\n    * Fresh +num[1]\n");
    touch(withGrandchild, "Fresh ");
    expect(withGrandchild.markdown()).toBe("* Total =sum[15]\n  * Milk +num[2]\n  * Eggs +num[12] =sum[1]\n    * Fresh +num[1]\n");
  });

  it("store 0.1 + 0.2 as plain double arithmetic gives it", async () => {
    const editor = await editorOver("* T =sum[0]\n  * a +num[0.1]\n  * b +num[0.2]\n");
    touch(editor, "a ");
    expect(editor.markdown()).toContain("=sum[0.30000000000000004]");
  });

  const durations: [string, string][] = [
    ["* Day =tsum[00:00]\n  * Fix !when[10:02-11:40]\n", "01:38"],
    ["* Day =tsum[00:00]\n  * Fix !when[10:02-11:40] +tnum[00:30]\n", "00:30"],
    ["* Day =tsum[00:00]\n  * Run !when[09:00-]\n", "00:00"],
    ["* Day =tsum[00:00]\n  * Night !when[23:00-01:00]\n", "02:00"],
    ["* Day =tsum[00:00]\n  * Long +tnum[50:00]\n  * More +tnum[01:15]\n", "51:15"],
  ];
  it.each(durations)("count closed windows only on lines without +tnum: %j", async (stored, total) => {
    const editor = await editorOver(stored);
    touch(editor, "Day ");
    expect(editor.markdown()).toContain(`=tsum[${total}]`);
  });

  it("leave totals outside an item's own first line as stored, and recompute nothing on opening", async () => {
    const stored = "* Top =sum[99]\n\n  second =sum[7]\n\n  * a +num[1]\n";
    const editor = await editorOver(stored);
    expect(inlineOf(editor)).toContain("sum_chip:99");
    touch(editor, "a ");
    expect(inlineOf(editor).filter((part) => part.startsWith("sum_chip"))).toStrictEqual(["sum_chip:1", "sum_chip:7"]);
  });

  it("counts only the first nested list of an item", async () => {
    const editor = await editorOver("* Top =sum[0]\n\n  * a +num[1]\n\n  text\n\n  1. b +num[5]\n");
    touch(editor, "a ");
    expect(inlineOf(editor)).toContain("sum_chip:1");
  });
});

describe("chip inputs", () => {
  /** Types into a chip's input as the page does: beforeinput (which may refuse), then input. */
  function typeInto(input: HTMLInputElement, char: string) {
    const before = new InputEvent("beforeinput", { data: char, cancelable: true, inputType: "insertText" });
    if (!input.dispatchEvent(before)) return;
    input.value += char;
    input.dispatchEvent(new InputEvent("input", { data: char, inputType: "insertText" }));
  }
  const inputOf = (editor: HeadlessEditor, selector: string) => editor.view.dom.querySelector<HTMLInputElement>(`${selector} input`)!;

  it("write a duration only once it reads as hours:minutes, and snap back to the stored value on leaving", async () => {
    const editor = await editorOver("* Day =tsum[00:00]\n  * Work +tnum[00:00]\n");
    const input = inputOf(editor, ".tsl-tnum-chip");
    input.focus();
    input.value = "";
    const written: string[] = [];
    for (const char of "7:30") {
      typeInto(input, char);
      written.push(editor.markdown());
    }
    expect(written.slice(0, 3).every((md) => md.includes("+tnum[00:00]"))).toBe(true);
    expect(written[3]).toBe("* Day =tsum[07:30]\n  * Work +tnum[07:30]\n");
    input.value = "7:3";
    input.dispatchEvent(new Event("input"));
    input.blur();
    expect(input.value).toBe("07:30");
  });

  it("refuse characters a number cannot hold and write nothing for text that is no number", async () => {
    const editor = await editorOver("* T =sum[0]\n  * a +num[2]\n");
    const input = inputOf(editor, ".tsl-num-chip");
    input.focus();
    input.value = "";
    for (const char of "1x2") typeInto(input, char);
    expect(input.value).toBe("12");
    expect(editor.markdown()).toBe("* T =sum[12]\n  * a +num[12]\n");
    for (const char of ".3.") typeInto(input, char);
    expect(editor.markdown()).toContain("+num[12.3]");
    input.value = "-";
    input.dispatchEvent(new Event("input"));
    expect(editor.markdown()).toContain("+num[0]");
  });

  it("take the value from elsewhere (undo, paste) only while not focused", async () => {
    const editor = await editorOver("* a +num[2]\n");
    const input = inputOf(editor, ".tsl-num-chip");
    let chipPos = -1;
    editor.view.state.doc.descendants((node, pos) => {
      if (node.type.name === "num_chip") chipPos = pos;
    });
    editor.view.dispatch(editor.view.state.tr.setNodeAttribute(chipPos, "value", 5));
    expect(input.value).toBe("5");
    input.focus();
    input.value = "5.";
    editor.view.dispatch(editor.view.state.tr.setNodeAttribute(chipPos, "value", 9));
    expect(input.value).toBe("5.");
  });

  it("hand the caret back to the editor at the input's edges", async () => {
    const editor = await editorOver("* a +num[25] b\n");
    const input = inputOf(editor, ".tsl-num-chip");
    input.focus();
    input.setSelectionRange(0, 0);
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true, cancelable: true }));
    const before = editor.view.state.selection.from;
    expect(editor.view.state.doc.nodeAt(before)?.type.name).toBe("num_chip");
    input.setSelectionRange(2, 2);
    input.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true, cancelable: true }));
    expect(editor.view.state.selection.from).toBe(before + 1);
  });

  it("are entered with the arrow keys from beside the chip, totals are stepped over", async () => {
    const editor = await editorOver("* a +num[25] =sum[0]\n");
    editor.cursorAfter("a ");
    const right = new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true, cancelable: true });
    editor.view.dom.dispatchEvent(right);
    expect(right.defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(inputOf(editor, ".tsl-num-chip"));
    // Before the total: the editor's own step.
    const { doc } = editor.view.state;
    let sumPos = -1;
    doc.descendants((node, pos) => {
      if (node.type.name === "sum_chip") sumPos = pos;
    });
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.create(doc, sumPos)));
    const again = new KeyboardEvent("keydown", { key: "ArrowRight", bubbles: true, cancelable: true });
    editor.view.dom.dispatchEvent(again);
    expect(again.defaultPrevented).toBe(false);
  });
});

describe("creating value chips", () => {
  it.each([
    ["+num ", "* x +num[0]\n", "num"],
    ["=sum ", "* x =sum[0]\n", null],
    ["+tnum ", "* x +tnum[00:00]\n", "tnum"],
    ["=tsum ", "* x =tsum[00:00]\n", null],
  ])("turns %j typed in a list item into a chip of 0", async (trigger, markdown, focused) => {
    const editor = await editorOver("* x");
    editor.cursorAfter("x");
    editor.type(` ${trigger}`);
    expect(editor.markdown()).toBe(markdown);
    const active = document.activeElement;
    if (focused) expect(active?.closest(`[data-type="${focused}-chip"]`)).not.toBeNull();
    else expect(active?.classList.contains("tsl-num-chip__input")).toBe(false);
  });

  it("leaves the trigger typed outside a list item", async () => {
    const editor = await editorOver("x");
    editor.cursorAfter("x");
    editor.type(" +num ");
    expect(editor.markdown()).toBe("x +num \n");
  });

  it("inserts from the menu only inside a list item, and a new total takes its value in the same edit", async () => {
    const editor = await editorOver("* Sum \n  * a +num[3]\n\nplain");
    editor.cursorAfter("Sum");
    editor.syntax.menuActions.sum!(editor.view);
    expect(editor.markdown()).toBe("* Sum=sum[3]\n  * a +num[3]\n\nplain\n");
    editor.cursorAfter("plain");
    editor.syntax.menuActions.num!(editor.view);
    expect(editor.markdown()).toContain("\nplain\n");
  });
});

describe("converting numbers and durations", () => {
  it("converts the chips of the selection's whole lines in one step, and the totals follow", async () => {
    const editor = await editorOver("* Day =sum[0] =plan[1.5..2]\n  * a +num[1.5] +num[-2]\n  * b +num[0.5]\n\nafter +num[3]\n");
    editor.cursorAfter("b");
    const { view } = editor;
    expect(convertibleInSelection(view)).toStrictEqual({ time: 1, number: 0 });
    const { from } = view.state.selection;
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 3, from)));
    expect(convertibleInSelection(view)).toStrictEqual({ time: 4, number: 0 });
    expect(convertNumbersInSelection(view, "time")).toBe(4);
    expect(editor.markdown()).toBe("* Day =tsum[02:00] =plan[01:30..02:00]\n  * a +tnum[01:30] +num[-2]\n  * b +tnum[00:30]\n\nafter +num[3]\n");
    expect(convertNumbersInSelection(view, "number")).toBe(4);
    expect(editor.markdown()).toBe("* Day =sum[0] =plan[1.5..2]\n  * a +num[1.5] +num[-2]\n  * b +num[0.5]\n\nafter +num[3]\n");
    editor.cursorAfter("after");
    expect(convertNumbersInSelection(view, "number")).toBe(0);
  });
});
