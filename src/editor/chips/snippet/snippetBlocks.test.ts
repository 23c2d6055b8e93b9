// Snippet blocks in the rich editor: containers regrouped from their marker lines, blanks written
// unescaped and highlighted outside code, the typed trigger and the keys, and filling and copying.
import { flushPromises, mount } from "@vue/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../../../testing/fakeBridge";
import { editorsOfTest } from "../../../testing/editorsOfTest";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import SnippetFillModal from "./SnippetFillModal.vue";
import { fillSnippet } from "./snippetFill";

const editorOver = editorsOfTest();
afterEach(() => document.body.replaceChildren());

/** The top-level blocks: a snippet as its children's text, other blocks as their text; without
 * the empty paragraph the editor keeps after a last block that is no paragraph. */
const outline = (editor: HeadlessEditor) => {
  const found: (string | string[])[] = [];
  editor.view.state.doc.forEach((node) => {
    if (node.type.name === "snippet") {
      const inner: string[] = [];
      node.forEach((child) => inner.push(child.textContent));
      found.push(inner);
    } else found.push(node.textContent);
  });
  if (found.length > 1 && found.at(-1) === "" && Array.isArray(found.at(-2))) found.pop();
  return found;
};

describe("reading snippet containers", () => {
  const cases: [stored: string, blocks: (string | string[])[]][] = [
    ["::: snippet\n\nDear {{name:Customer name}}, {{amount}}\n\n:::", [["Dear {{name:Customer name}}, {{amount}}"]]],
    // The marker lines and the text as one paragraph.
    ["before\n\n::: snippet\nhello {{x}}\n:::\n\nafter", ["before", ["hello {{x}}"], "after"]],
    [":::", [":::"]],
    // Never closed: the opening line comes back as text and nothing is wrapped.
    ["::: snippet\n\nloose", ["::: snippet", "loose"]],
    // Snippets do not nest: a second opening line is a line of the first.
    ["::: snippet\n\n:::snippet\n\n:::", [[":::snippet"]]],
    ["::: snippet\n:::", [[""]]],
  ];
  it.each(cases)("reads %j", async (stored, blocks) => {
    expect(outline(await editorOver(stored))).toStrictEqual(blocks);
  });

  it("counts the fields in the header, a name once, code blocks left out", async () => {
    const editor = await editorOver("::: snippet\n\n{{a}} {{b:Bee}} {{a:Again}}\n\n```\n{{c}}\n```\n\n:::");
    expect(editor.view.dom.querySelector(".tsl-snippet-title")?.textContent).toBe("Snippet · 2 fields");
    const tokens = [...editor.view.dom.querySelectorAll(".tsl-snippet-token")].map((el) => el.textContent);
    expect(tokens).toStrictEqual(["{{a}}", "{{b:Bee}}", "{{a:Again}}"]);
  });
});

describe("writing snippets", () => {
  const cases: [stored: string, written: string][] = [
    ["::: snippet\n\nHi {{first_name}} *x*\n\n:::", "::: snippet\n\nHi {{first_name}} *x*\n\n:::\n"],
    // A blank the verbatim pattern refuses is escaped and still reads back as the same blank.
    ["::: snippet\n\nHi {{_first}}\n\n:::", "::: snippet\n\nHi {{\\_first}}\n\n:::\n"],
    ["a_b {{x_y:Label}} c*d {{y}}_", "a_b {{x_y:Label}} c\\*d {{y}}\\_\n"],
  ];
  it.each(cases)("writes %j", async (stored, written) => {
    const editor = await editorOver(stored);
    expect(editor.write(editor.view.state.doc)).toBe(written);
    expect(outline(await editorOver(written))).toStrictEqual(outline(editor));
  });
});

describe("typing into blanks", () => {
  // What was typed after "start" in a snippet, the text the editor holds and the Markdown it writes.
  const cases: [typed: string, text: string, written: string][] = [
    [" {{_x:Label}} {{a:b_c}}", "start {{_x:Label}} {{a:b_c}}", "start {{\\_x:Label}} {{a:b_c}}"],
    [" {{a:*b*}} {{c:`d`}} {{e:~~f~~}}", "start {{a:*b*}} {{c:`d`}} {{e:~~f~~}}", "start {{a:\\*b\\*}} {{c:\\`d\\`}} {{e:\\~\\~f\\~\\~}}"],
    // An emphasis after the blanks is still one.
    [" {{first_name}} is *kind*", "start {{first_name}} is kind", "start {{first_name}} is *kind*"],
  ];
  it.each(cases)("keeps %j", async (typed, text, written) => {
    const editor = await editorOver("::: snippet\n\nstart\n\n:::");
    editor.cursorAfter("start");
    editor.type(typed);
    expect(outline(editor)).toStrictEqual([[text]]);
    expect(editor.markdown()).toBe(`::: snippet\n\n${written}\n\n:::\n`);
    expect(outline(await editorOver(editor.markdown()))).toStrictEqual([[text]]);
  });

  it("leaves the rules alone outside snippets, where braces are plain text", async () => {
    const editor = await editorOver("plain");
    editor.cursorAfter("plain");
    editor.type(" {{_x}} _y_");
    expect(editor.view.state.doc.firstChild!.textContent).toBe("plain {{x}} _y");
  });
});

describe("the typed trigger and the keys", () => {
  it("makes an empty top-level paragraph a snippet on ':::snippet ', and does nothing in a list item", async () => {
    const top = await editorOver("");
    top.type(":::snippet ");
    expect(outline(top)).toStrictEqual([[""]]);
    const list = await editorOver("* item");
    list.cursorAfter("item");
    list.press("Enter");
    list.type(":::snippet ");
    expect(list.markdown()).toContain(":::snippet");
  });

  it("leaves the snippet on Enter in its empty last paragraph, and removes an empty snippet on Backspace", async () => {
    const editor = await editorOver("::: snippet\n\ntext\n\n:::");
    editor.cursorAfter("text");
    editor.press("Enter");
    expect(outline(editor)).toStrictEqual([["text", ""]]);
    expect(editor.press("Enter")).toBe(true);
    // A new paragraph right after the snippet, with the cursor, before the editor's last one.
    expect(outline(editor)).toStrictEqual([["text"], "", ""]);
    expect([editor.view.state.selection.$from.depth, editor.view.state.selection.$from.index(0)]).toStrictEqual([1, 1]);
    const empty = await editorOver("");
    empty.type(":::snippet ");
    expect(empty.press("Backspace")).toBe(true);
    expect(outline(empty)).toStrictEqual(["", ""]);
    expect(empty.view.state.selection.$from.index(0)).toBe(0);
  });
});

describe("filling a snippet", () => {
  const segments = [
    { text: "Dear {{name}}, {{name}} owes {{amount}}", raw: false },
    { text: "echo {{name}}", raw: true },
  ];
  const fills: [values: Record<string, string>, text: string][] = [
    [{ name: "Ann", amount: "5" }, "Dear Ann, Ann owes 5\n\necho {{name}}"],
    [{ name: "Ann" }, "Dear Ann, Ann owes \n\necho {{name}}"],
  ];
  it.each(fills)("fills %j", (values, text) => expect(fillSnippet(segments, values)).toBe(text));

  it("previews empty values as … and copies them as nothing, then closes", async () => {
    document.body.appendChild(document.createElement("div")).id = "tsl-popups";
    const calls = installFakeBridge();
    const fields = [
      { name: "name", label: "Customer name" },
      { name: "amount", label: "amount" },
    ];
    const wrapper = mount(SnippetFillModal, { attachTo: document.body, props: { request: null } });
    await wrapper.setProps({ request: { fields, segments } });
    expect(wrapper.findAll("label span").map((span) => span.text())).toStrictEqual(["Customer name", "amount"]);
    await wrapper.find("input").setValue("Ann");
    expect(wrapper.find(".tsl-snippet-dialog__preview").text()).toBe("Dear Ann, Ann owes …\n\necho {{name}}");
    await wrapper.find(".tsl-snippet-dialog__copy").trigger("click");
    await flushPromises();
    expect(calls.at(-1)).toStrictEqual({ name: "plugin:clipboard-manager|write_text", args: { text: "Dear Ann, Ann owes \n\necho {{name}}" } });
    expect(wrapper.emitted("close")).toHaveLength(1);
    wrapper.unmount();
  });
});
