// A text changed elsewhere, taken into the living raw editor: the caret mapped through the change,
// nothing reported as typed, the undo history left to the user's own edits.
import { undo } from "@codemirror/commands";
import { EditorSelection } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { rawEditorExtensions } from "./rawEditorSetup";
import { replaceRawText } from "./rawTextReplace";

let views: EditorView[] = [];
afterEach(() => {
  for (const view of views) view.destroy();
  views = [];
});

function rawEditor(doc: string) {
  const reported: string[] = [];
  const view = new EditorView({
    doc,
    parent: document.body.appendChild(document.createElement("div")),
    extensions: rawEditorExtensions({ changed: (text) => reported.push(text), blurred: () => {}, updated: () => {} }),
  });
  views.push(view);
  return { view, reported };
}

describe("replaceRawText", () => {
  it("keeps the caret and the selection on their text, reports nothing, and undo takes back only what was typed", () => {
    const { view, reported } = rawEditor("first\ncaret here\nlast\n");
    view.dispatch({ selection: EditorSelection.cursor(view.state.doc.toString().indexOf("here")) });
    const at = view.state.selection.main.head;
    view.dispatch({ changes: { from: at, insert: "typed " }, selection: EditorSelection.cursor(at + 6), userEvent: "input.type" });
    expect(reported).toStrictEqual(["first\ncaret typed here\nlast\n"]);
    replaceRawText(view, "first, then more\nnew line\ncaret typed here\nlast, too\n");
    const text = view.state.doc.toString();
    expect(text).toBe("first, then more\nnew line\ncaret typed here\nlast, too\n");
    expect(text.slice(view.state.selection.main.head)).toMatch(/^here\n/);
    expect(reported).toHaveLength(1);
    undo(view);
    expect(view.state.doc.toString()).toBe("first, then more\nnew line\ncaret here\nlast, too\n");
  });
});
