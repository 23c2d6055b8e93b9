// Folds in the rich editor: keys from texts with repeats numbered, which blocks a fold hides,
// arrows that toggle, the cursor kept out of closed folds, the switch, and stored folds restored.
import { TextSelection } from "@milkdown/kit/prose/state";
import { undo } from "@milkdown/kit/prose/history";
import { describe, expect, it } from "vitest";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import { useHeadlessEditors } from "../../../testing/headlessEditors";
import { foldRanges } from "./foldRanges";

const editorOver = useHeadlessEditors();
const on = (folds: Record<string, true> = {}) => JSON.stringify({ folds_enabled: true, folds });

const keysOf = (editor: HeadlessEditor) => foldRanges(editor.view.state.doc).map((fold) => fold.key);
const arrow = (editor: HeadlessEditor, key: string) =>
  editor.view.dom.parentElement!.querySelector<HTMLElement>(`.tsl-fold-arrow[data-fold-key="${CSS.escape(key)}"]`);
const press = (editor: HeadlessEditor, key: string) =>
  arrow(editor, key)!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
/** The texts of the hidden blocks, as the view shows them. */
const hiddenTexts = (editor: HeadlessEditor) =>
  [...editor.view.dom.querySelectorAll(".tsl-fold-hidden")].map((element) => element.textContent!.replace(/\s+/g, " ").trim());

describe("fold keys", () => {
  const cases: { name: string; text: string; keys: string[] }[] = [
    {
      name: "a heading path and the item path of sub-lists below it",
      text: "# Work\n\n## Plans\n\n- Buy\n  - Milk\n    - skimmed\n  - Bread\n- Sell\n",
      keys: ["h/1:Work", "h/1:Work/2:Plans", "li/h:1:Work/2:Plans#Buy", "li/h:1:Work/2:Plans#Buy/Milk"],
    },
    {
      name: "repeats numbered over the whole document",
      text: "# A\n\n## Same\n\ntext\n\n## Same\n\nmore\n\n- x\n  - y\n\n- x\n  - z\n",
      keys: ["h/1:A", "h/1:A/2:Same", "h/1:A/2:Same#2", "li/h:1:A/2:Same#x", "li/h:1:A/2:Same#x#2"],
    },
    {
      name: "a heading followed by one of the same or a higher level folds nothing",
      text: "## One\n\n## Two\n\n# Three\n\nbody\n",
      keys: ["h/1:Three"],
    },
    {
      name: "white space made one blank, chips give no text, items without sub-lists nothing",
      text: "#   Big    day  \n\n- call #tag[work]  mum\n  - later\n- plain\n",
      keys: ["h/1:Big day", "li/h:1:Big day#call mum"],
    },
    {
      name: "lists in quotes fold nothing; a list before any heading has an empty path",
      text: "- top\n  - sub\n\n> - quoted\n>   - inner\n",
      keys: ["li/h:#top"],
    },
  ];
  it.each(cases)("$name", async ({ text, keys }) => {
    expect(keysOf(await editorOver(text))).toStrictEqual(keys);
  });
});

describe("closing and opening folds", () => {
  const text = "# Work\n\nintro\n\n## Plans\n\n- Buy\n  - Milk\n- Sell\n\n# Home\n\nrest\n";

  it("hides a section up to the next heading of its level, and only an item's sub-list", async () => {
    const editor = await editorOver(text, { viewState: on() });
    const written = editor.markdown();
    press(editor, "h/1:Work");
    expect(hiddenTexts(editor)).toStrictEqual(["intro", "Plans", "BuyMilkSell"]);
    press(editor, "h/1:Work");
    press(editor, "li/h:1:Work/2:Plans#Buy");
    expect(hiddenTexts(editor)).toStrictEqual(["Milk"]);
    expect(arrow(editor, "li/h:1:Work/2:Plans#Buy")!.textContent).toBe("▸");
    expect(arrow(editor, "h/1:Work")!.textContent).toBe("▾");
    expect(editor.viewStateEvents).toStrictEqual([
      ["fold-toggle", "h/1:Work", true],
      ["fold-toggle", "h/1:Work", false],
      ["fold-toggle", "li/h:1:Work/2:Plans#Buy", true],
    ]);
    expect(editor.markdown()).toBe(written);
    expect(editor.changes).toStrictEqual([]);
  });

  it("restores stored folds, ignores keys that match nothing, and draws nothing while folding is off", async () => {
    const stored = on({ "h/1:Home": true, "h/9:Gone": true });
    const editor = await editorOver(text, { viewState: stored });
    expect(hiddenTexts(editor)).toStrictEqual(["rest"]);
    const off = await editorOver(text, { viewState: JSON.stringify({ folds: { "h/1:Home": true } }) });
    expect(hiddenTexts(off)).toStrictEqual([]);
    expect(off.view.dom.parentElement!.querySelectorAll(".tsl-fold-arrow")).toHaveLength(0);
    const broken = await editorOver(text, { viewState: "{not json" });
    expect(broken.syntax.switches.folds!.enabled.value).toBe(false);
  });

  it("follows a fold by its text: swapping two same-named sections swaps which one is closed", async () => {
    const editor = await editorOver("## Day\n\nfirst\n\n## Day\n\nsecond\n", { viewState: on({ "h/2:Day#2": true }) });
    expect(hiddenTexts(editor)).toStrictEqual(["second"]);
    const { doc } = editor.view.state;
    const [first, , secondHeading] = [doc.child(0), doc.child(1), doc.child(2)];
    const swapped = editor.view.state.tr.replaceWith(0, doc.content.size, [secondHeading!, doc.child(3), first!, doc.child(1)]);
    editor.view.dispatch(swapped);
    expect(hiddenTexts(editor)).toStrictEqual(["first"]);
  });

  it("keeps folds as they are on undo", async () => {
    const editor = await editorOver(text, { viewState: on() });
    const written = editor.markdown();
    editor.cursorAfter("rest");
    editor.type("!");
    press(editor, "h/1:Work");
    undo(editor.view.state, editor.view.dispatch);
    expect(editor.markdown()).toBe(written);
    expect(hiddenTexts(editor)).toStrictEqual(["intro", "Plans", "BuyMilkSell"]);
  });

  it("closes a closed fold again once its heading comes back or first arrives", async () => {
    const editor = await editorOver(text, { viewState: on({ "h/1:Home": true, "h/1:Later": true }) });
    expect(hiddenTexts(editor)).toStrictEqual(["rest"]);
    // Renamed, the heading is another fold; the rename undone, it is the closed one again.
    editor.cursorAfter("Home");
    editor.type("s");
    expect(hiddenTexts(editor)).toStrictEqual([]);
    undo(editor.view.state, editor.view.dispatch);
    expect(hiddenTexts(editor)).toStrictEqual(["rest"]);
    // A section that arrives after the rest (a long note opens in pieces) closes as it comes.
    const end = editor.view.state.doc.content.size;
    const { schema } = editor.view.state;
    const heading = schema.nodes.heading!.create({ level: 1 }, schema.text("Later"));
    editor.view.dispatch(editor.view.state.tr.insert(end, [heading, schema.nodes.paragraph!.create(null, schema.text("after"))]));
    expect(hiddenTexts(editor)).toStrictEqual(["rest", "after"]);
  });
});

describe("the cursor and closed folds", () => {
  const text = "# Work\n\nintro line\n\n# Home\n\nrest\n";
  // The end of the heading's text.
  const headingEnd = 1 + "Work".length;

  it("moves the cursor from inside a fold being closed to the end of the line before it", async () => {
    const editor = await editorOver(text, { viewState: on() });
    editor.cursorAfter("intro");
    press(editor, "h/1:Work");
    expect(editor.view.state.selection.from).toBe(headingEnd);
  });

  it("moves a selection that reaches into a closed fold out of it after an edit", async () => {
    const editor = await editorOver(text, { viewState: on({ "h/1:Work": true }) });
    const { doc } = editor.view.state;
    const intro = doc.child(0).nodeSize + 3;
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.create(doc, 2, intro)));
    expect(editor.view.state.selection.from).toBe(headingEnd);
    expect(editor.view.state.selection.empty).toBe(true);
  });
});

describe("the folding switch", () => {
  it("turned off unfolds everything, and turned on again starts with every fold open", async () => {
    const text = "# Work\n\nintro\n\n- a\n  - b\n";
    const editor = await editorOver(text, { viewState: on({ "h/1:Work": true }) });
    const folds = editor.syntax.switches.folds!;
    folds.set(true);
    expect(editor.viewStateEvents).toStrictEqual([]);
    folds.set(false);
    expect([folds.enabled.value, hiddenTexts(editor)]).toStrictEqual([false, []]);
    folds.set(true);
    expect([folds.enabled.value, hiddenTexts(editor)]).toStrictEqual([true, []]);
    expect(editor.view.dom.parentElement!.querySelectorAll(".tsl-fold-arrow")).toHaveLength(2);
    expect(editor.viewStateEvents).toStrictEqual([
      ["folds-enabled-change", false],
      ["folds-enabled-change", true],
    ]);
  });
});
