// Find and replace in the rich view, on the headless editor with the find plug-in added.
import { afterEach, describe, expect, it } from "vitest";
import { undo } from "@milkdown/kit/prose/history";
import { TextSelection } from "@milkdown/kit/prose/state";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { type FindState, inactiveFind } from "../noteTextEditor";
import { findPlugin, richFindOperations } from "./findReplace";

let open: HeadlessEditor | null = null;
afterEach(async () => {
  await open?.destroy();
  open = null;
});

async function finding(stored: string) {
  const editor = (open = await headlessEditor(stored));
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

describe("replacing", () => {
  it("replaces all matches in one step that one undo takes back", async () => {
    const { editor, ops, published } = await finding("aaaa and AA");
    ops.openFindBar("aa");
    ops.setFindReplaceText("b");
    ops.replaceAllMatches();
    expect(editor.markdown()).toBe("bb and b\n");
    expect(published.find.matches).toStrictEqual([]);
    undo(editor.view.state, editor.view.dispatch);
    expect(editor.markdown()).toBe("aaaa and AA\n");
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
