// The insert menu: its catalogue filter and sections, the typed ":?" and the block items, and the
// typed-trigger test every trigger shares.
import { afterEach, describe, expect, it } from "vitest";
import { t } from "../../i18n/messages";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { insertCatalog } from "./insertCatalog";
import { menuSections } from "./insertMenuList";
import { triggerContext, typedTriggerAt } from "./typedTrigger";

const label = (item: { labelKey: string }) => t(item.labelKey);

let open: HeadlessEditor[] = [];
async function editorOver(stored: string) {
  const editor = await headlessEditor(stored);
  open.push(editor);
  return editor;
}
afterEach(async () => {
  for (const editor of open) await editor.destroy();
  open = [];
});

describe("menu list", () => {
  it("lists he-words first, then words that hold it, in sections of consecutive groups", () => {
    const sections = menuSections("he", null, false, label);
    expect(sections.map((s) => [s.group, s.rows.map((r) => r.item.id)])).toStrictEqual([
      ["blocks", ["h1", "h2", "h3", "h4", "h5", "h6"]],
      ["other", ["help"]],
      ["track", ["when"]],
      ["blocks", ["task-list"]],
    ]);
  });

  it("shows every group without a query, a group alone in group mode, with list-only rows unavailable outside a list", () => {
    expect(menuSections("", null, false, label).flatMap((s) => s.rows.map((r) => r.item.id))).toStrictEqual(insertCatalog.map((i) => i.id));
    const count = menuSections("", "count", false, label);
    expect(count.flatMap((s) => s.rows.map((r) => [r.item.id, r.available]))).toStrictEqual([["num", false], ["tnum", false]]);
    expect(menuSections("", "count", true, label)[0]!.rows.every((r) => r.available)).toBe(true);
    expect(menuSections(":?dead".slice(2), null, false, label).flatMap((s) => s.rows.map((r) => r.item.id))).toStrictEqual(["deadline"]);
  });
});

describe("the place a trigger is typed at", () => {
  // The syntax's trigger test reads the block's text before the cursor; the editor tells it the rest.
  const places: [stored: string, after: string, typed: string, context: object, trigger: string | null][] = [
    ["word #tag[x]:", "#tag[x]:", "?", { before: "word \uFFFC:?", textAfter: false, inListItem: false, topLevelParagraph: true }, ":?"],
    ["word:", "word:", "?", { before: "word:?" }, null],
    ["* item +num tail", "+num", " ", { before: "item +num ", textAfter: true, inListItem: true, topLevelParagraph: false }, "+num "],
    ["+num", "+num", " ", { inListItem: false }, null],
    ["```\n@secret\n```", "@secret", " ", { inCodeBlock: true }, "@secret "],
    ["```\n:help\n```", ":help", " ", { inCodeBlock: true }, null],
  ];
  it.each(places)("in %j after %j", async (stored, after, typed, context, trigger) => {
    const editor = await editorOver(stored);
    editor.cursorAfter(after);
    const { doc, selection } = editor.view.state;
    expect(triggerContext(doc, selection.from, typed)).toMatchObject(context);
    expect(typedTriggerAt(doc, selection.from, typed)?.text ?? null).toBe(trigger);
  });
});

describe("typed menu", () => {
  it.each([
    ["word:?", false],
    ["word :?", true],
    [":?", true],
  ])("typing %j opens the menu: %s", async (text, opens) => {
    const editor = await editorOver("");
    editor.type(text);
    expect(editor.insertMenuView.active).toBe(opens);
  });

  it("filters by what follows and closes on a blank, leaving the text", async () => {
    const editor = await editorOver("");
    editor.type("x :?he");
    expect(editor.insertMenuView).toMatchObject({ active: true, query: "he", triggerStart: 3 });
    editor.type(" ");
    expect(editor.insertMenuView.active).toBe(false);
    expect(editor.view.state.doc.textContent).toBe("x :?he ");
  });

  it("does nothing inside a code block", async () => {
    const editor = await editorOver("```\ncode\n```");
    editor.cursorAfter("code");
    editor.type(" :?");
    expect(editor.insertMenuView.active).toBe(false);
  });

  it("closes on Escape with the text kept", async () => {
    const editor = await editorOver("");
    editor.type(":?ta");
    expect(editor.press("Escape")).toBe(true);
    expect(editor.insertMenuView.active).toBe(false);
    expect(editor.view.state.doc.textContent).toBe(":?ta");
  });

  it("choosing Heading 2 removes the typed text and makes a fresh level-2 heading", async () => {
    const editor = await editorOver("Intro");
    editor.cursorAfter("Intro");
    editor.type(" :?he");
    editor.menu.pickInsertItem("h2");
    editor.type("Title");
    expect(editor.markdown()).toBe("Intro \n\n## Title\n");
  });

  it("uses an empty top-level paragraph in place", async () => {
    const editor = await editorOver("");
    editor.type(":?");
    editor.menu.pickInsertItem("bullet-list");
    editor.type("item");
    expect(editor.markdown()).toBe("* item\n");
  });

  it("acts on every item of the catalogue, each chip and form now built", async () => {
    const editor = await editorOver("");
    const built = insertCatalog.filter((item) => editor.menu.commands.isBuilt(item.id)).map((item) => item.id);
    expect(built).toStrictEqual([
      "tag", "ref-entry", "ref-chip", "rel-chip", "secret", "deadline", "status", "when", "now", "num", "tnum", "sum", "tsum", "plan", "text", "h1", "h2", "h3", "h4", "h5", "h6", "quote", "divider",
      "bullet-list", "ordered-list", "task-list", "code", "table", "math", "snippet", "help",
    ]);
  });

  it(":help removes itself and opens the help panel", async () => {
    const editor = await editorOver("");
    editor.type("see:help ");
    expect(editor.helpOpened).toBe(1);
    expect(editor.view.state.doc.textContent).toBe("see");
  });
});
