// Find and replace in the rich view, on the headless editor with the find plug-in added.
import { afterEach, describe, expect, it } from "vitest";
import { undo } from "@milkdown/kit/prose/history";
import { TextSelection } from "@milkdown/kit/prose/state";
import { headlessEditor, type HeadlessEditor, type HeadlessOptions } from "../../testing/headlessEditor";
import { type FindState, inactiveFind } from "../noteTextEditor";
import { findPlugin, richFindOperations } from "./findReplace";
import { findMatches } from "./findMatching";

let open: HeadlessEditor | null = null;
afterEach(async () => {
  await open?.destroy();
  open = null;
});

async function finding(stored: string, options: HeadlessOptions = {}) {
  const editor = (open = await headlessEditor(stored, options));
  const published: { find: FindState } = { find: inactiveFind };
  const { view } = editor;
  view.updateState(view.state.reconfigure({ plugins: [...view.state.plugins, findPlugin((find) => (published.find = find))] }));
  const ops = richFindOperations((action) => action(view));
  const texts = () => published.find.matches.map((m) => view.state.doc.textBetween(m.from, m.to));
  const selected = () => view.state.doc.textBetween(view.state.selection.from, view.state.selection.to);
  return { editor, ops, published, texts, selected };
}

describe("matching", () => {
  it.each([
    ["aaaa", "aa", ["aa", "aa"]],
    ["Note, note and NOTE", "note", ["Note", "note", "NOTE"]],
    ["half **bo**ld", "bold", []],
    ["text", "", []],
  ])("in %j finds %j as %j, without overlap and in any case", async (stored, query, found) => {
    const { ops, texts, published } = await finding(stored);
    ops.openFindBar(query);
    expect(texts()).toStrictEqual(found);
    expect(published.find.currentIndex).toBe(found.length === 0 ? -1 : 0);
  });

  it("starts at the first match after the selection and wraps at both ends", async () => {
    const { editor, ops, published, selected } = await finding("one x two x three x");
    const { doc } = editor.view.state;
    editor.view.dispatch(editor.view.state.tr.setSelection(TextSelection.create(doc, 8)));
    ops.openFindBar("x");
    expect(published.find.currentIndex).toBe(1);
    ops.findNext();
    ops.findNext();
    expect(published.find.currentIndex).toBe(0);
    ops.findPrevious();
    expect(published.find.currentIndex).toBe(2);
    expect(selected()).toBe("x");
  });

  it("keeps the query on closing and clears the replacement on the next opening", async () => {
    const { ops, published } = await finding("abc");
    ops.openFindBar("b");
    ops.setFindReplaceText("z");
    ops.closeFindBar();
    expect(published.find).toMatchObject({ active: false, query: "b", replaceQuery: "z", matches: [], currentIndex: -1 });
    ops.openFindBar("c");
    expect(published.find).toMatchObject({ active: true, query: "c", replaceQuery: "" });
  });
});

describe("stepping under branch filters", () => {
  it("shows the hidden row that holds the current match, and only that one", async () => {
    const filters = { "li/h:#Groceries": { tags: [], not: [], match: "any", boxes: "all", text: "tea" } };
    const stored = "- Groceries\n  - milk\n  - soap bar\n  - tea\n  - soap dish\n";
    const { editor, ops, selected } = await finding(stored, { viewState: JSON.stringify({ filters_enabled: true, filters }) });
    const hidden = () =>
      [...editor.view.dom.querySelectorAll("li")].filter((li) => li.closest(".tsl-filter-hidden")).map((li) => li.querySelector("p")!.textContent);
    expect(hidden()).toStrictEqual(["milk", "soap bar", "soap dish"]);
    ops.openFindBar("soap");
    expect(hidden()).toStrictEqual(["milk", "soap dish"]);
    ops.findNext();
    expect(selected()).toBe("soap");
    expect(hidden()).toStrictEqual(["milk"]);
  });
});

describe("replacing", () => {
  it.each([
    ["aaaa and AA", "aa", "b", "bb and b\n"],
    ["x **one** x\n\n- x [x](https://e.org) two\n  - deep x\n\n```\nx code x\n```\n", "x", "yz", "yz **one** yz\n\n* yz [yz](https://e.org) two\n  * deep yz\n\n```\nyz code yz\n```\n"],
    // What is left keeps its spaces, written so that they stay.
    ["x **one** x\n\n- x two\n", "x", "", "&#x20;**one** \n\n* &#x20;two\n"],
  ])("replaces all of %j's %j by %j in one step that one undo takes back", async (stored, query, by, replaced) => {
    const { editor, ops, published } = await finding(stored);
    const before = editor.markdown();
    ops.openFindBar(query);
    ops.setFindReplaceText(by);
    ops.replaceAllMatches();
    expect(editor.markdown()).toBe(replaced);
    expect(published.find.matches).toStrictEqual([]);
    undo(editor.view.state, editor.view.dispatch);
    expect(editor.markdown()).toBe(before);
  });

  it("replaces the current match, the next one becoming current; empty text deletes", async () => {
    const { editor, ops, published, texts } = await finding("x1 x2 x3");
    ops.openFindBar("x");
    ops.findNext();
    ops.replaceCurrentMatch();
    expect(editor.markdown()).toBe("x1 2 x3\n");
    expect(published.find.currentIndex).toBe(1);
    expect(texts()).toHaveLength(2);
    // The last one replaced: the current match is the first after the selection's start.
    ops.replaceCurrentMatch();
    expect(editor.markdown()).toBe("x1 2 3\n");
    expect(published.find.currentIndex).toBe(0);
  });

  it("marks every match and the current one", async () => {
    const { editor, ops } = await finding("ab ab");
    ops.openFindBar("ab");
    expect(editor.view.dom.querySelectorAll(".tsl-find-match")).toHaveLength(2);
    expect(editor.view.dom.querySelectorAll(".tsl-find-match--current")).toHaveLength(1);
    ops.closeFindBar();
    expect(editor.view.dom.querySelectorAll(".tsl-find-match")).toHaveLength(0);
  });
});

describe("after an edit", () => {
  /** Where the n-th occurrence of `text` starts in the document. */
  function at(editor: HeadlessEditor, text: string, nth = 0): number {
    const found: number[] = [];
    editor.view.state.doc.descendants((node, position) => {
      if (!node.isText) return true;
      for (let i = node.text!.indexOf(text); i !== -1; i = node.text!.indexOf(text, i + 1)) found.push(position + i);
      return false;
    });
    return found[nth]!;
  }
  const strong = (editor: HeadlessEditor) => editor.view.state.schema.marks.strong!.create();

  it.each([
    { edit: "typing far from every match", before: 2, stored: "note one\n\nmiddle\n\nnote two", run: (e: HeadlessEditor) => e.view.state.tr.insertText("zz", at(e, "middle")), found: 2 },
    { edit: "typing inside a match", before: 2, stored: "a note and a note", run: (e: HeadlessEditor) => e.view.state.tr.insertText("x", at(e, "note") + 2), found: 1 },
    { edit: "deleting across two matches", before: 3, stored: "note note note", run: (e: HeadlessEditor) => e.view.state.tr.delete(at(e, "note") + 2, at(e, "note", 1) + 1), found: 1 },
    { edit: "typing that completes a match", before: 0, stored: "no te", run: (e: HeadlessEditor) => e.view.state.tr.delete(at(e, " te"), at(e, " te") + 1), found: 1 },
    { edit: "a chain of a's shifted by one", before: 2, stored: "aaa b aaa", run: (e: HeadlessEditor) => e.view.state.tr.insertText("a", at(e, "aaa")), found: 3 },
    { edit: "bold over half a match", before: 1, stored: "one note", run: (e: HeadlessEditor) => e.view.state.tr.addMark(at(e, "note"), at(e, "note") + 2, strong(e)), found: 0 },
    { edit: "bold taken off a split match", before: 0, stored: "one **no**te", run: (e: HeadlessEditor) => e.view.state.tr.removeMark(0, e.view.state.doc.content.size, strong(e)), found: 1 },
    { edit: "a paragraph split inside a match", before: 2, stored: "note and note", run: (e: HeadlessEditor) => e.view.state.tr.split(at(e, "note", 1) + 2), found: 1 },
    { edit: "a whole paragraph deleted", before: 3, stored: "note\n\nnote here\n\nnote", run: (e: HeadlessEditor) => e.view.state.tr.delete(at(e, "note here") - 1, at(e, "note here") + 10), found: 2 },
  ])("$edit: $before matches become $found, as a fresh search finds them", async ({ stored, run, before, found }) => {
    const { editor, ops, published } = await finding(stored);
    ops.openFindBar(stored.includes("aaa") ? "aa" : "note");
    expect(published.find.matches).toHaveLength(before);
    editor.view.dispatch(run(editor));
    expect(published.find.matches).toStrictEqual(findMatches(editor.view.state.doc, published.find.query));
    expect(published.find.matches).toHaveLength(found);
  });

  it("keeps a match far from the edit where it moved to", async () => {
    const { editor, ops, published, texts } = await finding("first note\n\nlast note");
    ops.openFindBar("note");
    const [, last] = published.find.matches;
    editor.view.dispatch(editor.view.state.tr.insertText("abc", 1));
    expect(published.find.matches[1]).toStrictEqual({ from: last!.from + 3, to: last!.to + 3 });
    expect(texts()).toStrictEqual(["note", "note"]);
  });
});
