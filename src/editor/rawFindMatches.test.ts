// The raw editor's find after edits: the matches kept through an edit are those a whole new
// search finds, whatever the edit did to them.
import { EditorState, type TransactionSpec } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { findOperations, findStateOf, rawFind } from "./rawFind";

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
});

function finding(doc: string, query: string) {
  const shown = (view = new EditorView({ state: EditorState.create({ doc, extensions: rawFind() }), parent: document.body }));
  findOperations(() => shown).openFindBar(query);
  return shown;
}

/** The matches of a find opened afresh on the same text. */
function freshMatches(doc: string, query: string) {
  const fresh = new EditorView({ state: EditorState.create({ doc, extensions: rawFind() }) });
  findOperations(() => fresh).openFindBar(query);
  const { matches } = findStateOf(fresh.state);
  fresh.destroy();
  return matches;
}

describe("raw find after an edit", () => {
  it.each([
    { edit: "typing far from every match", doc: "note\nmiddle\nnote", query: "note", change: { from: 7, insert: "zz" }, before: 2, after: 2 },
    { edit: "typing inside a match", doc: "a note, a note", query: "note", change: { from: 4, insert: "x" }, before: 2, after: 1 },
    { edit: "deleting across two matches", doc: "note note note", query: "note", change: { from: 2, to: 6 }, before: 3, after: 1 },
    { edit: "a deletion that makes a match", doc: "no te", query: "note", change: { from: 2, to: 3 }, before: 0, after: 1 },
    { edit: "a chain of a's shifted by one", doc: "aaa b aaa", query: "aa", change: { from: 0, insert: "a" }, before: 2, after: 3 },
    { edit: "a line break inside a match across lines", doc: "one\ntwo one\ntwo", query: "one\\ntwo", change: { from: 3, insert: " " }, before: 2, after: 1 },
    { edit: "replacing the whole text", doc: "note", query: "note", change: { from: 0, to: 4, insert: "a note and a note" }, before: 1, after: 2 },
  ])("$edit: $before matches become $after, as a whole search finds them", ({ doc, query, change, before, after }) => {
    const shown = finding(doc, query);
    expect(findStateOf(shown.state).matches).toHaveLength(before);
    shown.dispatch({ changes: change } as TransactionSpec);
    const text = shown.state.doc.toString();
    expect(findStateOf(shown.state).matches).toStrictEqual(freshMatches(text, query));
    expect(findStateOf(shown.state).matches).toHaveLength(after);
  });

  it("keeps a match far from the edit where it moved to, and the current one follows the selection", () => {
    const shown = finding("first note\nlast note", "note");
    shown.dispatch({ changes: { from: 0, insert: "abc " } });
    expect(findStateOf(shown.state).matches).toStrictEqual([
      { from: 10, to: 14 },
      { from: 20, to: 24 },
    ]);
    shown.dispatch({ selection: { anchor: 15 } });
    expect(findStateOf(shown.state).currentIndex).toBe(1);
  });
});
