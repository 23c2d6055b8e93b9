import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { codeBlockFind, codeMatchRanges } from "./codeBlockFind";

describe("find matches in a code block", () => {
  it.each([
    ["in any case, without overlap", "aAaa x AA", "aa", [{ from: 0, to: 2 }, { from: 2, to: 4 }, { from: 7, to: 9 }]],
    ["across lines of the block", "let x\nlet y", "let", [{ from: 0, to: 3 }, { from: 6, to: 9 }]],
    ["none for an empty query", "code", "", []],
    ["none when absent", "code", "zz", []],
  ])("%s", (_case, text, query, expected) => {
    expect(codeMatchRanges(text, query)).toStrictEqual(expected);
  });

  const views: EditorView[] = [];
  afterEach(() => views.splice(0).forEach((view) => view.destroy()));
  const marked = (view: EditorView) => [...view.dom.querySelectorAll(".tsl-find-match")].map((mark) => mark.textContent);

  it("marks the open query in every code block, one opened later too, and nothing once find closes", () => {
    const find = codeBlockFind();
    const block = (doc: string) => {
      const view = new EditorView({ state: EditorState.create({ doc, extensions: [find.extension] }), parent: document.body });
      views.push(view);
      return view;
    };
    const first = block("PASS=secret\npass");
    find.show("pass");
    const later = block("no match here, Pass");
    expect(marked(first)).toStrictEqual(["PASS", "pass"]);
    expect(marked(later)).toStrictEqual(["Pass"]);
    first.dispatch({ changes: { from: 0, insert: "pass " } });
    expect(marked(first)).toStrictEqual(["pass", "PASS", "pass"]);
    find.show("");
    expect(marked(first)).toStrictEqual([]);
    expect(marked(later)).toStrictEqual([]);
  });
});
