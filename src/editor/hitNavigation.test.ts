// A search hit opened in either editor: the occurrence meant is selected, counted as the search
// counts it (case-insensitively, without overlap, across the whole note).
import { mount } from "@vue/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { EditorView } from "@codemirror/view";
import { headlessEditor, type HeadlessEditor } from "../testing/headlessEditor";
import { richOperations } from "./rich/richOperations";
import RawEditor from "./RawEditor.vue";
import { rawEditorProps } from "../testing/editorProps";

const note = "# Garden\n\nSow the basil early.\n\nThe Basil bed and BASIL seedlings.";
// The occurrence's number, the text selected and the first word of the line it stands in.
const cases: [occurrence: number, expected: string, line: string][] = [
  [0, "basil", "Sow"],
  [2, "BASIL", "The"],
  // Fewer occurrences than the number: the first.
  [7, "basil", "Sow"],
];

let closers: (() => unknown)[] = [];
afterEach(async () => {
  for (const close of closers) await close();
  closers = [];
  document.querySelectorAll(".tsl-search-hit-flash").forEach((band) => band.remove());
});

async function rich() {
  const editor: HeadlessEditor = await headlessEditor(note);
  closers.push(() => editor.destroy());
  const ops = richOperations(() => editor.editor);
  return {
    go: ops.navigateToHit,
    selected: () => {
      const { from, to, $from } = editor.view.state.selection;
      return { text: editor.view.state.doc.textBetween(from, to), line: $from.parent.textContent };
    },
  };
}

function raw() {
  const wrapper = mount(RawEditor, {
    attachTo: document.body,
    props: rawEditorProps(note),
  });
  closers.push(() => wrapper.unmount());
  const editor = wrapper.vm as unknown as { view: EditorView; navigateToHit: (text: string, occurrence: number) => void };
  return {
    go: editor.navigateToHit,
    selected: () => {
      const { state } = editor.view;
      const { from, to } = state.selection.main;
      return { text: state.sliceDoc(from, to), line: state.doc.lineAt(from).text };
    },
  };
}

describe.each([
  ["rich", rich],
  ["raw", raw],
])("a hit in the %s editor", (_name, open) => {
  it.each(cases)("numbered %i selects %s in its line", async (occurrence, expected, firstWord) => {
    const editor = await open();
    editor.go("basil", occurrence);
    const { text, line } = editor.selected();
    expect([text, line.split(" ")[0]]).toStrictEqual([expected, firstWord]);
  });

  it("leaves the selection where it was for a text the note does not hold", async () => {
    const editor = await open();
    const before = editor.selected();
    editor.go("parsley", 0);
    expect(editor.selected()).toStrictEqual(before);
  });
});
