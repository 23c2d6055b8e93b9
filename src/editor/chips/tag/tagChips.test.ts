// Tag chips in the rich editor: reading and writing the marker, the picker the trigger opens,
// and the chip's look from the tag list.
import { nextTick } from "vue";
import { DOMParser, DOMSerializer } from "@milkdown/kit/prose/model";
import { TextSelection } from "@milkdown/kit/prose/state";
import { afterEach, describe, expect, it } from "vitest";
import type { Tag } from "../../../api/commands/tags";
import { headlessEditor, type HeadlessEditor } from "../../../testing/headlessEditor";

const tag = (name: string, color = "#89b4fa"): Tag => ({ id: name.padEnd(32, "0"), name, color, created_at: "2026-01-01T00:00:00Z" });

let open: HeadlessEditor[] = [];
async function editorOver(stored: string, tags: Tag[] = []) {
  const editor = await headlessEditor(stored, { tags });
  open.push(editor);
  return editor;
}
afterEach(async () => {
  for (const editor of open) await editor.destroy();
  open = [];
});

function inlineOf(editor: HeadlessEditor): string[] {
  const parts: string[] = [];
  editor.view.state.doc.descendants((node) => {
    if (node.type.name === "tag_chip") parts.push(`chip:${node.attrs.tagName}`);
    else if (node.isText) parts.push(node.text!);
    return true;
  });
  return parts;
}

describe("reading and writing tag markers", () => {
  const readings: [string, string[]][] = [
    ["#tag[] stays", ["#tag[] stays"]],
    ["#tag[a]b]", ["chip:a", "b]"]],
    ["#tag[x]  and #tag[y]", ["chip:x", "  and ", "chip:y"]],
    // Payloads that inline Markdown would otherwise split.
    ["#tag[_x_] #tag[a*b*] #tag[~s~] #tag[www.x.org] #tag[http://a.b]", ["chip:_x_", " ", "chip:a*b*", " ", "chip:~s~", " ", "chip:www.x.org", " ", "chip:http://a.b"]],
    // The escaped forms the writer leaves for markers typed as plain text.
    ["#tag\\[Ops] and\n\n\\#tag\\[Dev]", ["chip:Ops", " and", "chip:Dev"]],
    // A marker whose characters are written as character references.
    ["&#35;tag[Ops] and #t&#97;g[Dev]", ["chip:Ops", " and ", "chip:Dev"]],
    ["`#tag[code]`", ["#tag[code]"]],
  ];
  it.each(readings)("reads %j", async (stored, parts) => {
    expect(inlineOf(await editorOver(stored))).toStrictEqual(parts);
  });

  it("writes each chip as its marker, nothing escaped, and the text around it escaped", async () => {
    const editor = await editorOver("a\\*b #tag[a_b*c] #tag\\[Ops]");
    expect(editor.markdown()).toBe("a\\*b #tag[a_b*c] #tag[Ops]\n");
  });
});

describe("HTML form", () => {
  it("copies as a span with data-type and reads back only names a marker can hold", async () => {
    const editor = await editorOver("#tag[a b]");
    const schema = editor.view.state.schema;
    const html = DOMSerializer.fromSchema(schema).serializeFragment(editor.view.state.doc.content);
    const span = (html.firstChild as HTMLElement).querySelector("span")!;
    expect(span.outerHTML).toBe('<span data-type="tag-chip" data-tag-name="a b" class="tsl-tag-chip">a b</span>');
    const read = (markup: string) => {
      const host = document.createElement("div");
      host.innerHTML = `<p>${markup}</p>`;
      const chips: string[] = [];
      DOMParser.fromSchema(schema).parse(host).descendants((node) => {
        if (node.type.name === "tag_chip") chips.push(node.attrs.tagName as string);
      });
      return chips;
    };
    expect(read('<span data-type="tag-chip" data-tag-name="Ops">x</span><span data-type="tag-chip">y</span>')).toStrictEqual(["Ops", ""]);
    expect(read('<span data-type="tag-chip" data-tag-name="a]b">a]b</span>')).toStrictEqual([]);
  });
});

describe("chip view", () => {
  it("colours a chip from the tag of exactly its name, and marks the others unknown", async () => {
    const editor = await editorOver("#tag[work] #tag[Work]", [tag("work", "#a6e3a1")]);
    const [known, unknown] = [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-tag-chip")];
    expect(known!.classList.contains("tsl-tag-chip--unknown")).toBe(false);
    // The dot is drawn in the chip's text colour.
    expect([known!.style.color, known!.style.borderColor]).toStrictEqual(["#a6e3a1", "#a6e3a1"]);
    expect(unknown!.classList.contains("tsl-tag-chip--unknown")).toBe(true);
    expect([unknown!.style.color, unknown!.style.borderColor]).toStrictEqual(["", ""]);
    expect(unknown!.querySelector(".tsl-tag-chip__label")!.textContent).toBe("Work");
  });

  it("leaves the clipping box only to names that can reach the chip's widest", async () => {
    // Ten characters fit; one more, counted as characters rather than UTF-16 units, may not.
    const editor = await editorOver("#tag[abcdefghij] #tag[abcdefghijk] #tag[😀😀😀😀😀😀😀😀😀😀]");
    const labels = [...editor.view.dom.querySelectorAll(".tsl-tag-chip__label")];
    expect(labels.map((label) => label.classList.contains("tsl-tag-chip__label--fits"))).toStrictEqual([true, false, true]);
  });

  it("restyles every chip of a name when the tag list gains it", async () => {
    const editor = await editorOver("#tag[New] and #tag[New]");
    editor.tags.value = [tag("New", "#f38ba8")];
    await nextTick();
    const chips = [...editor.view.dom.querySelectorAll(".tsl-tag-chip")];
    expect(chips.map((chip) => chip.classList.contains("tsl-tag-chip--unknown"))).toStrictEqual([false, false]);
  });

  it("removes the chip with its button, and with the stand-in drawn before the pointer came", async () => {
    const editor = await editorOver("a #tag[x] b #tag[y] c");
    const [hovered, untouched] = [...editor.view.dom.querySelectorAll(".tsl-tag-chip")];
    hovered!.dispatchEvent(new MouseEvent("mouseenter"));
    const button = hovered!.querySelector(".tsl-tag-chip__delete")!;
    expect([button.tagName, button.getAttribute("title"), button.textContent]).toStrictEqual(["BUTTON", "Remove tag", "×"]);
    expect(untouched!.querySelector(".tsl-tag-chip__delete")!.tagName).toBe("SPAN");
    button.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(editor.markdown()).toBe("a  b #tag[y] c\n");
    editor.view.dom.querySelector(".tsl-tag-chip__delete")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    expect(editor.markdown()).toBe("a  b  c\n");
  });

  it("opens the card over an unknown chip and closes it over a known one", async () => {
    const editor = await editorOver("#tag[gone] #tag[here]", [tag("here")]);
    const [gone, here] = [...editor.view.dom.querySelectorAll(".tsl-tag-chip")];
    gone!.dispatchEvent(new MouseEvent("mouseenter"));
    expect(editor.syntax.tags.card.state).toMatchObject({ active: true, tagName: "gone" });
    here!.dispatchEvent(new MouseEvent("mouseenter"));
    expect(editor.syntax.tags.card.state.active).toBe(false);
  });
});

describe("tag picker", () => {
  async function typed(text: string, tags: Tag[] = [tag("work")]) {
    const editor = await editorOver("", tags);
    editor.type(text);
    return editor;
  }

  it("opens on the trigger without a word start and filters by what follows", async () => {
    const editor = await typed("abc#tag wo");
    expect(editor.syntax.tags.pickerView).toMatchObject({ active: true, query: "wo", insertPos: 9 });
  });

  it("puts the picked tag in place of the trigger and the query, with no blank after it", async () => {
    const editor = await typed("Plan #tag wo");
    editor.syntax.tags.insertChip(editor.view, editor.syntax.tags.pickerView.insertPos, "work");
    expect(editor.markdown()).toBe("Plan #tag[work]\n");
    expect(editor.syntax.tags.pickerView.active).toBe(false);
  });

  it.each(["!", "é"])("closes on %j and leaves the text typed", async (char) => {
    const editor = await typed(`#tag ${char}`);
    expect(editor.syntax.tags.pickerView.active).toBe(false);
    expect(editor.view.state.doc.textContent).toBe(`#tag ${char}`);
  });

  it("removes the trigger and the query on Escape, and keeps Enter and the arrows from the editor", async () => {
    const editor = await typed("x #tag w-1");
    expect(["Enter", "ArrowDown", "ArrowUp"].map((key) => editor.press(key))).toStrictEqual([true, true, true]);
    expect(editor.press("Escape")).toBe(true);
    expect(editor.view.state.doc.textContent).toBe("x ");
    expect(editor.syntax.tags.pickerView.active).toBe(false);
  });

  it("opened from the menu inserts at the cursor and removes nothing on Escape", async () => {
    const editor = await typed("keep :?ta");
    editor.menu.pickInsertItem("tag");
    expect(editor.view.state.doc.textContent).toBe("keep ");
    expect(editor.syntax.tags.pickerView.active).toBe(true);
    editor.type("zz");
    editor.press("Escape");
    expect(editor.view.state.doc.textContent).toBe("keep zz");
    editor.menu.pickInsertItem("tag");
    editor.syntax.tags.insertChip(editor.view, editor.syntax.tags.pickerView.insertPos, "work");
    expect(editor.markdown()).toBe("keep zz#tag[work]\n");
  });

  it("stays open while only the selection moves, and closes at an edit before the trigger", async () => {
    const editor = await typed("#tag ");
    const { view } = editor;
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1)));
    expect(editor.syntax.tags.pickerView.active).toBe(true);
    editor.type("x");
    expect(editor.syntax.tags.pickerView.active).toBe(false);
    expect(view.state.doc.textContent).toBe("x#tag ");
  });
});
