// Branch filters in the rich editor: which rows a filter hides, rows kept while edited, the
// funnel's count, the visible total, copy and cut around hidden rows, the switch, stored filters,
// and the hand-over of changes for the note they were made in.
import { Selection, TextSelection } from "@milkdown/kit/prose/state";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import { useHeadlessEditors } from "../../../testing/headlessEditors";
import { cutKeepingHidden, visibleSelection } from "./filterClipboard";
import { FILTER_HAND_OVER_MS } from "./filterHandOver";
import { hiddenCount, setFilter, touchRow } from "./filterPlugin";
import { emptyFilter, type Filter } from "./filterRows";

const editorOver = useHeadlessEditors();
const filtersOn = (filters: Record<string, Partial<Filter>> = {}) => JSON.stringify({ filters_enabled: true, filters });

/** The first-line texts of the rows that show, in document order. */
function shownRows(editor: HeadlessEditor): string[] {
  const rows: string[] = [];
  editor.view.dom.querySelectorAll("li").forEach((li) => {
    if (li.closest(".tsl-filter-hidden")) return;
    // The row's own words, without its chips.
    const line = li.querySelector("p")!.cloneNode(true) as HTMLElement;
    line.querySelectorAll("[data-type]").forEach((chip) => chip.remove());
    rows.push(line.textContent!.trim());
  });
  return rows;
}

const filter = (fields: Partial<Filter>): Filter => ({ ...emptyFilter(), ...fields });
const BRANCH = "li/h:#Groceries";
const groceries = [
  "- Groceries",
  "  - milk #tag[A]",
  "  - bread #tag[B]",
  "  - jam #tag[A] #tag[B]",
  "  - soap #tag[A] #tag[C]",
  "  - [x] eggs #tag[A]",
  "  - [ ] tea",
  "",
].join("\n");

describe("which rows a filter shows", () => {
  it.each([
    { name: "any of the included tags", fields: { tags: ["A", "B"] }, shown: ["milk", "bread", "jam", "soap", "eggs"] },
    { name: "all of them", fields: { tags: ["A", "B"], match: "all" as const }, shown: ["jam"] },
    { name: "an excluded tag wins over an included one", fields: { tags: ["A"], not: ["C"] }, shown: ["milk", "jam", "eggs"] },
    { name: "open boxes, and rows without one", fields: { boxes: "open" as const }, shown: ["milk", "bread", "jam", "soap", "tea"] },
    { name: "done boxes, and rows without one", fields: { boxes: "done" as const }, shown: ["milk", "bread", "jam", "soap", "eggs"] },
    { name: "a text, trimmed and in any case", fields: { text: "  SOA " }, shown: ["soap"] },
    { name: "the empty filter hides nothing", fields: {}, shown: ["milk", "bread", "jam", "soap", "eggs", "tea"] },
  ])("$name", async ({ fields, shown }) => {
    const editor = await editorOver(groceries, { viewState: filtersOn({ [BRANCH]: filter(fields) }) });
    expect(shownRows(editor)).toStrictEqual(["Groceries", ...shown]);
  });

  it("keeps a parent whose child passes, and one that passes while its children are hidden, counting them", async () => {
    const text = "- Trip\n  - Pack\n    - socks #tag[A]\n    - hat\n  - Book #tag[A]\n    - hotel\n    - train\n";
    const editor = await editorOver(text, { viewState: filtersOn({ "li/h:#Trip": filter({ tags: ["A"] }) }) });
    expect(shownRows(editor)).toStrictEqual(["Trip", "Pack", "socks", "Book"]);
    expect(hiddenCount(editor.view.state, "li/h:#Trip")).toBe(3);
    const funnel = editor.view.dom.parentElement!.querySelector<HTMLElement>('.tsl-filter-funnel[data-filter-key="li/h:#Trip"]')!;
    expect([funnel.dataset.active, funnel.dataset.hiddenCount, funnel.classList.contains("tsl-filter-funnel--active")]).toStrictEqual(["true", "3", true]);
  });

  it("applies an inner and an outer filter together; each funnel counts what its own filter hides", async () => {
    const text = "- Trip\n  - Pack\n    - socks #tag[A]\n    - hat #tag[B]\n  - Book #tag[B]\n";
    const stored = { "li/h:#Trip": filter({ not: ["B"] }), "li/h:#Trip/Pack": filter({ tags: ["A"] }) };
    const editor = await editorOver(text, { viewState: filtersOn(stored) });
    expect(shownRows(editor)).toStrictEqual(["Trip", "Pack", "socks"]);
    expect([hiddenCount(editor.view.state, "li/h:#Trip"), hiddenCount(editor.view.state, "li/h:#Trip/Pack")]).toStrictEqual([2, 1]);
  });

  it("keeps a row being edited until a filter changes", async () => {
    const editor = await editorOver(groceries, { viewState: filtersOn({ [BRANCH]: filter({ text: "milk" }) }) });
    editor.cursorAfter("milk");
    editor.type("y");
    expect(shownRows(editor)).toStrictEqual(["Groceries", "milky"]);
    editor.view.dispatch(editor.view.state.tr.insertText("!", editor.view.state.selection.from - 5));
    expect(shownRows(editor)).toStrictEqual(["Groceries", "!milky"]);
    setFilter(editor.view, BRANCH, filter({ text: "tea" }));
    expect(shownRows(editor)).toStrictEqual(["Groceries", "tea"]);
  });

  it("shows a row that find touched", async () => {
    const editor = await editorOver(groceries, { viewState: filtersOn({ [BRANCH]: filter({ text: "tea" }) }) });
    let soap = 0;
    editor.view.state.doc.descendants((node, pos) => {
      if (node.isTextblock && node.textContent.startsWith("soap")) soap = pos + 1;
    });
    touchRow(editor.view, soap);
    expect(shownRows(editor)).toStrictEqual(["Groceries", "soap", "tea"]);
  });

  it("ignores a stored filter whose branch is gone, and hides nothing while filters are off", async () => {
    const gone = await editorOver(groceries, { viewState: filtersOn({ "li/h:#Renamed": filter({ text: "x" }) }) });
    expect(shownRows(gone)).toHaveLength(7);
    const off = await editorOver(groceries, { viewState: JSON.stringify({ filters: { [BRANCH]: filter({ text: "x" }) } }) });
    expect(shownRows(off)).toHaveLength(7);
    expect(off.view.dom.parentElement!.querySelectorAll(".tsl-filter-funnel")).toHaveLength(0);
  });
});

describe("the total of the visible rows", () => {
  it.each([
    { name: "stands before the total while a value is hidden", fields: { not: ["X"] }, widget: ["12"] },
    { name: "does not show while nothing is hidden", fields: {}, widget: [] },
  ])("$name", async ({ fields, widget }) => {
    const text = "- Costs =sum[21]\n  - a +num[5]\n  - b +num[7]\n  - c +num[9] #tag[X]\n";
    const editor = await editorOver(text, { viewState: filtersOn({ "li/h:#Costs": filter(fields) }) });
    const shown = [...editor.view.dom.querySelectorAll<HTMLElement>(".tsl-filter-sum-visible")];
    expect(shown.map((element) => element.dataset.visible)).toStrictEqual(widget);
    if (widget.length > 0) {
      expect(shown[0]!.textContent).toBe("▾ Σ 12 ⁄ ");
      expect(shown[0]!.nextElementSibling?.classList.contains("tsl-sum-chip")).toBe(true);
    }
  });
});

describe("copy and cut with hidden rows", () => {
  const selectAll = (editor: HeadlessEditor) => {
    const { doc } = editor.view.state;
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.between(Selection.atStart(doc).$from, Selection.atEnd(doc).$to)));
  };
  const text = "intro\n\n- Groceries\n  - milk #tag[A]\n  - bread\n  - jam #tag[A]\n";
  const stored = filtersOn({ [BRANCH]: filter({ tags: ["A"] }) });

  it("copies only the rows that show", async () => {
    const editor = await editorOver(text, { viewState: stored });
    selectAll(editor);
    expect(editor.write(visibleSelection(editor.view.state)!)).toBe(editor.write(editor.read("intro\n\n- Groceries\n  - milk #tag[A]\n  - jam #tag[A]\n")));
  });

  it("cutting everything leaves the hidden rows behind in a list of their own", async () => {
    const editor = await editorOver(text, { viewState: stored });
    selectAll(editor);
    editor.view.dispatch(cutKeepingHidden(editor.view.state)!);
    const rows: string[] = [];
    editor.view.state.doc.descendants((node) => void (node.type.name === "list_item" && rows.push(node.textContent)));
    expect([rows, editor.view.state.doc.textContent]).toStrictEqual([["bread"], "bread"]);
  });

  it("cutting inside the list puts the hidden rows after the item where the cut began", async () => {
    const editor = await editorOver("- Groceries\n  - milk #tag[A]\n  - bread\n  - jam #tag[A]\n  - tea #tag[A]\n", { viewState: stored });
    const { doc } = editor.view.state;
    let milkEnd = 0;
    let jamEnd = 0;
    doc.descendants((node, pos) => {
      if (node.isTextblock && node.textContent.startsWith("milk")) milkEnd = pos + node.nodeSize - 1;
      if (node.isTextblock && node.textContent.startsWith("jam")) jamEnd = pos + node.nodeSize - 1;
    });
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.create(doc, milkEnd, jamEnd)));
    editor.view.dispatch(cutKeepingHidden(editor.view.state)!);
    expect(editor.markdown()).toBe(editor.write(editor.read("- Groceries\n  - milk #tag[A]\n  - bread\n  - tea #tag[A]\n")));
  });

  it("leaves a selection without hidden rows to the editor", async () => {
    const editor = await editorOver(text, { viewState: filtersOn() });
    selectAll(editor);
    expect([visibleSelection(editor.view.state), cutKeepingHidden(editor.view.state)]).toStrictEqual([null, null]);
  });
});

describe("the filter switch and the hand-over", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it("hands over each branch's last change 500 ms after the last change, for the editor's note", async () => {
    const editor = await editorOver(groceries + "- Other\n  - x\n", { viewState: filtersOn(), noteId: "n7" });
    setFilter(editor.view, BRANCH, filter({ text: "m" }));
    setFilter(editor.view, "li/h:#Other", filter({ text: "x" }));
    vi.advanceTimersByTime(FILTER_HAND_OVER_MS - 1);
    setFilter(editor.view, BRANCH, filter({ text: "mi" }));
    vi.advanceTimersByTime(FILTER_HAND_OVER_MS - 1);
    expect(editor.viewStateEvents).toStrictEqual([]);
    vi.advanceTimersByTime(1);
    expect(editor.viewStateEvents).toStrictEqual([
      ["filter-change", "n7", BRANCH, filter({ text: "mi" })],
      ["filter-change", "n7", "li/h:#Other", filter({ text: "x" })],
    ]);
  });

  it("hands over a pending change at once when the editor goes away", async () => {
    const editor = await editorOver(groceries, { viewState: filtersOn(), noteId: "n7" });
    setFilter(editor.view, BRANCH, null);
    // What the editor's unmount runs before the editor itself goes.
    editor.syntax.dispose();
    expect(editor.viewStateEvents).toStrictEqual([["filter-change", "n7", BRANCH, null]]);
  });

  it("turned off shows every row and clears every filter; turned on starts with none", async () => {
    const editor = await editorOver(groceries, { viewState: filtersOn({ [BRANCH]: filter({ text: "tea" }) }) });
    const filters = editor.syntax.switches.filters!;
    filters.set(false);
    expect(shownRows(editor)).toHaveLength(7);
    filters.set(true);
    expect([filters.enabled.value, shownRows(editor).length]).toStrictEqual([true, 7]);
    expect(editor.view.dom.parentElement!.querySelectorAll(".tsl-filter-funnel--active")).toHaveLength(0);
    expect(editor.viewStateEvents).toStrictEqual([
      ["filters-enabled-change", false],
      ["filters-enabled-change", true],
    ]);
  });
});
