// Entry cards and mentions in the rich editor: the card read from and written to its block form,
// the form's creation and editing, the mention chip's resolution, and the jump it asks for.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { nextTick } from "vue";
import type { Note } from "../../../api/commands/notes";
import { installFakeBridge, type RecordedCall } from "../../../testing/fakeBridge";
import { headlessEditor, type HeadlessEditor } from "../../../testing/headlessEditor";
import { note } from "../../../testing/notes";
import { defaultEntryFields } from "./entryFields";
import { fieldsOf } from "./entryCardNode";

const field = (label: string, value: string) => `\\*\\*${label}:\\*\\* ${value}`;
const card = (name: string, marker: string, ...fields: string[]) => ["***", `### ${name} #ref[${marker}]`, ...fields, "***"].join("\n\n");

let vaultNotes: Note[] = [];
let calls: RecordedCall[] = [];
let open: HeadlessEditor[] = [];
beforeEach(() => {
  vaultNotes = [];
  calls = installFakeBridge((name) => (name === "get_notes_for_ref_lookup" ? vaultNotes : name === "get_templates" ? [] : null));
});
afterEach(async () => {
  for (const editor of open) await editor.destroy();
  open = [];
});
async function editorOver(stored: string, noteId?: string) {
  const editor = await headlessEditor(stored, { noteId, notes: vaultNotes });
  open.push(editor);
  return editor;
}
const cards = (editor: HeadlessEditor) => {
  const found: ReturnType<typeof fieldsOf>[] = [];
  editor.view.state.doc.descendants((node) => {
    if (node.type.name === "ref_entry") found.push(fieldsOf(node));
    return node.isBlock;
  });
  return found;
};

describe("the entry card", () => {
  it("is one node with every field, and is written back as it was stored", async () => {
    const stored = [
      "Before",
      card("Ada Lovelace", "alias=A.L.|color=#ff0000", field("Outline", "Analyst"), field("Notes", "First"), "Second", field("Tags", "#tag[math] #tag[Old ways]"), field("Born", "1815"), field("Born", "again")),
      "After",
    ].join("\n\n");
    const editor = await editorOver(stored);
    expect(cards(editor)).toEqual([
      {
        name: "Ada Lovelace",
        alias: "A.L.",
        color: "#ff0000",
        outline: "Analyst",
        notes: "First\n\nSecond",
        tagsText: "#tag[math] #tag[Old ways]",
        extraFields: [
          { label: "Born", value: "1815" },
          { label: "Born", value: "again" },
        ],
      },
    ]);
    expect(editor.markdown()).toBe(`${stored}\n`);
    expect(editor.session.missing).toEqual([]);
  });

  it("draws the card in its colour with its tags, and the default colour when it names none", async () => {
    const editor = await editorOver([card("Ada", "alias=A.", field("Tags", "#tag[math]")), card("Bob", "")].join("\n\n"));
    editor.tags.value = [{ id: "t".repeat(32), name: "math", color: "#a6e3a1", created_at: "" }];
    const [ada, bob] = [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-ref-entry")];
    expect(ada!.querySelector(".tsl-ref-entry__alias")!.textContent).toBe("(A.)");
    expect(ada!.querySelector(".tsl-ref-entry__tags")!.textContent).toBe("math");
    expect(bob!.style.borderColor).toBe("#89b4fa");
    expect(bob!.querySelector(".tsl-ref-entry__alias")!.textContent).toBe("");
    // Written back with empty brackets, not the default colour.
    expect(editor.markdown()).toContain("### Bob #ref[]");
  });

  const creations: [string, string, string, string][] = [
    // [name, stored, typed after the cursor's text, written]
    ["at a paragraph's start, before it", "", "#ref ", `${card("Grace Hopper", "alias=G.H.|color=#89b4fa")}\n`],
    ["in a paragraph's middle, after it", "Team", "#ref ", `Team\n\n${card("Grace Hopper", "alias=G.H.|color=#89b4fa")}\n`],
  ];
  it.each(creations)("is created from the trigger %s", async (_name, stored, typed, written) => {
    const editor = await editorOver(stored);
    editor.cursorAfter(stored);
    editor.type(typed);
    const form = editor.syntax.entries.form;
    expect(form.state.value).toMatchObject({ active: true, editNodePos: null, fromMenu: false });
    form.confirm(editor.view, { ...defaultEntryFields(), name: "Grace Hopper", alias: "G.H." });
    expect(form.state.value.active).toBe(false);
    expect(editor.markdown()).toBe(written);
  });

  it("leaves no trigger behind when the form is cancelled, and the menu's form removes nothing", async () => {
    const editor = await editorOver("Keep");
    editor.cursorAfter("Keep");
    editor.type("#ref ");
    editor.press("Escape");
    expect(editor.markdown()).toBe("Keep\n");
    expect(editor.syntax.entries.form.state.value.active).toBe(false);
    editor.syntax.menuActions["ref-entry"]!(editor.view);
    expect(editor.syntax.entries.form.state.value).toMatchObject({ active: true, fromMenu: true });
    editor.syntax.entries.form.cancel(editor.view);
    expect(editor.markdown()).toBe("Keep\n");
  });

  it("opens for editing on a press and replaces only that card", async () => {
    const editor = await editorOver([card("Ada", "alias=A."), card("Bob", "alias=B.")].join("\n\n"));
    const second = editor.view.dom.querySelectorAll(".tsl-ref-entry")[1]!;
    second.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    const form = editor.syntax.entries.form;
    expect(form.state.value).toMatchObject({ active: true, initialFields: { name: "Bob", alias: "B.", color: "#89b4fa" } });
    expect(form.state.value.editNodePos).not.toBeNull();
    form.confirm(editor.view, { ...form.state.value.initialFields, name: "Bobby", extraFields: [{ label: "Role", value: "Ops" }] });
    expect(cards(editor).map((c) => [c.name, c.alias, c.extraFields.length])).toEqual([
      ["Ada", "A.", 0],
      ["Bobby", "B.", 1],
    ]);
  });
});

describe("the mention chip", () => {
  const chips = (editor: HeadlessEditor) => [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-ref-chip")];

  it("reads the alias exactly, leaves empty brackets as text and writes the marker unescaped", async () => {
    const editor = await editorOver("See @ref[ A_b* ] and @ref[] and @ref\\[x]");
    expect(chips(editor).map((chip) => chip.querySelector(".tsl-ref-chip__label")!.textContent)).toEqual([" A_b* ", "x"]);
    expect(editor.markdown()).toBe("See @ref[ A_b* ] and @ref[] and @ref[x]\n");
  });

  it("resolves to one entry's colour, and stays unresolved for none or several, asking the backend nothing", async () => {
    vaultNotes = [
      note("People", null, 0, { content: [card("Ada", "alias=A.L.|color=#ff0000"), card("Bob", "alias=B."), card("Bea", "alias=B.")].join("\n\n") }),
    ];
    const editor = await editorOver("@ref[A.L.] @ref[B.] @ref[a.l.] @ref[ A.L.]");
    const [ada, ambiguous, lower, blank] = chips(editor);
    expect(ada!.style.borderColor).toBe("#ff0000");
    expect(ada!.querySelector<HTMLElement>(".tsl-ref-chip__badge")!.style.background).toBe("#ff000022");
    expect([ada, ambiguous, lower, blank].map((chip) => chip!.classList.contains("tsl-ref-chip--unresolved"))).toEqual([false, true, true, true]);
    expect(calls.filter((call) => call.name === "get_notes_for_ref_lookup")).toEqual([]);

    ambiguous!.dispatchEvent(new MouseEvent("mouseenter"));
    expect(editor.syntax.entries.hover.state.entries.map((entry) => entry.name)).toEqual(["Bob", "Bea"]);
    ambiguous!.dispatchEvent(new MouseEvent("mouseleave"));
    expect(editor.syntax.entries.hover.state.active).toBe(false);
    // An ambiguous alias still jumps: the application takes the first entry.
    ambiguous!.click();
    expect(editor.navigations).toEqual([["ref", "B.", null]]);
  });

  it("follows the held list: an entry's new colour, its alias gone, a new entry of the alias", async () => {
    const people = (...cards: string[]) => [note("People", null, 0, { content: cards.join("\n\n") })];
    vaultNotes = people(card("Ada", "alias=A.L.|color=#ff0000"));
    const editor = await editorOver("@ref[A.L.]");
    const [chip] = chips(editor);
    const steps: [string, Note[], string, boolean][] = [
      ["recoloured", people(card("Ada", "alias=A.L.|color=#00ff00")), "#00ff00", false],
      ["alias changed", people(card("Ada", "alias=A.")), "", true],
      ["another note's entry", [...people(), note("Team", null, 1, { content: card("Ann", "alias=A.L.|color=#0000ff") })], "#0000ff", false],
    ];
    for (const [step, list, color, unresolved] of steps) {
      editor.notes.value = list;
      await nextTick();
      expect([chip!.style.borderColor, chip!.classList.contains("tsl-ref-chip--unresolved")], step).toEqual([color, unresolved]);
    }
  });

  it("is put in place of the trigger by the picker, and the trigger goes on cancel", async () => {
    const editor = await editorOver("Ask");
    editor.cursorAfter("Ask");
    editor.type(" @ref ");
    const entries = editor.syntax.entries;
    expect(entries.pickerView).toMatchObject({ active: true, fromMenu: false });
    entries.insertMention(editor.view, entries.pickerView.insertPos, "A.L.");
    expect(editor.markdown()).toBe("Ask @ref[A.L.]\n");
    editor.type(" @ref ");
    editor.press("Escape");
    expect(editor.markdown()).toBe("Ask @ref[A.L.] \n");
  });
});
