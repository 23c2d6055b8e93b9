// A big note opened piece by piece is the note read whole, and its opening is no edit.
import { undo } from "@milkdown/kit/prose/history";
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { describe, expect, it } from "vitest";
import { headlessEditor } from "../../testing/headlessEditor";

describe("a big note opened piece by piece", () => {
  it("is the document of the note read whole, heading ids numbered across the pieces", async () => {
    const section = (n: number) => `# Same\n\nParagraph ${n} with **bold** and #tag[t${n % 3}].\n\n- item ${n}\n  - nested ${n}\n\n\`\`\`\ncode ${n}\n\n\`\`\``;
    const list = Array.from({ length: 400 }, (_, i) => `${"  ".repeat(i % 3)}- entry ${i}`).join("\n");
    const note = `${Array.from({ length: 120 }, (_, i) => section(i)).join("\n\n")}\n\n${list}\n`;
    const opened = await headlessEditor(note);
    const whole = await headlessEditor("");
    try {
      const read = whole.view.state.tr.replaceWith(0, whole.view.state.doc.content.size, whole.read(note).content);
      whole.view.dispatch(read);
      expect(opened.view.state.doc.toJSON()).toStrictEqual(whole.view.state.doc.toJSON());
      expect(opened.markdown()).toBe(whole.write(whole.read(note)));
      const ids: unknown[] = [];
      opened.view.state.doc.forEach((node) => node.type.name === "heading" && ids.push(node.attrs.id));
      expect(ids.slice(0, 3)).toStrictEqual(["same", "same-#2", "same-#3"]);
      expect(ids.at(-1)).toBe("same-#120");
      expect(undo(opened.view.state, opened.view.dispatch)).toBe(false);
      expect(opened.changes).toStrictEqual([]);
    } finally {
      await opened.destroy();
      await whole.destroy();
    }
  });

  const paragraphs = Array.from({ length: 300 }, (_, i) => `paragraph ${i} of words`).join("\n\n");
  it.each([
    ["a snippet", `::: snippet\n\n${paragraphs}\n\n:::\n`],
    ["an entry card", `***\n\n### Bob #ref[b]\n\n**Notes:** ${paragraphs}\n\n***\n`],
    ["a snippet written with a character reference", `::: snipp&#101;t\n\n${paragraphs}\n\n:::\n`],
  ])("holding %s longer than a piece, is the note read whole", async (_what, note) => {
    const opened = await headlessEditor(note);
    const whole = await headlessEditor("");
    try {
      expect(opened.view.state.doc.toJSON()).toStrictEqual(whole.read(note).toJSON());
    } finally {
      await opened.destroy();
      await whole.destroy();
    }
  });
});

describe("keys typed while a big note comes in", () => {
  const items = Array.from({ length: 600 }, (_, i) => `- entry ${i} of the list`).join("\n");
  const paragraphs = Array.from({ length: 300 }, (_, i) => `paragraph ${i} of words`).join("\n\n");
  const enter = (view: EditorView) => view.someProp("handleKeyDown", (f) => f(view, new KeyboardEvent("keydown", { key: "Enter" })));
  const typeText = (view: EditorView, text: string) => {
    for (const char of text) view.dispatch(view.state.tr.insertText(char));
  };
  /** The last textblock of the first screen that holds text: its text and the position of its end. */
  const lastLine = (view: EditorView) => {
    let found = { text: "", end: 0 };
    view.state.doc.descendants((node, pos) => {
      if (node.isTextblock && node.textContent !== "") found = { text: node.textContent, end: pos + node.nodeSize - 1 };
    });
    return found;
  };
  const at = (view: EditorView, position: number) => view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, position)));

  // Each types into the first screen and answers the note it should make once all is in.
  it.each([
    ["at the start", `# Start\n\n${paragraphs}\n`, (view: EditorView, note: string) => {
      at(view, 1);
      typeText(view, "Now ");
      return note.replace("# Start", "# Now Start");
    }],
    ["at the end of the first screen's last item, whose list goes on", `${items}\n\nend\n`, (view: EditorView, note: string) => {
      const line = lastLine(view);
      at(view, line.end);
      typeText(view, "!");
      return note.replace(`${line.text}\n`, `${line.text}!\n`);
    }],
    ["as a new paragraph after the first screen's last one", `${paragraphs}\n`, (view: EditorView, note: string) => {
      const line = lastLine(view);
      at(view, line.end);
      enter(view);
      typeText(view, "typed");
      return note.replace(`${line.text}\n`, `${line.text}\n\ntyped\n`);
    }],
    ["in the empty line the editor adds after the first screen", `${items}\n`, (view: EditorView, note: string) => {
      // The editor adds the line with the first transaction, as the click that puts the cursor there.
      at(view, 1);
      at(view, view.state.doc.content.size - 1);
      typeText(view, "after");
      return `${note}\nafter\n`;
    }],
  ])("%s land in the text and are reported once it is all in", async (_where, note, typing) => {
    const written = async (markdown: string) => {
      const editor = await headlessEditor("");
      const text = editor.write(editor.read(markdown));
      await editor.destroy();
      return text;
    };
    let expected = "";
    let typed = "";
    const opened = await headlessEditor(note, {
      whileLoading: (view) => {
        expect(view.state.doc.textContent.length).toBeLessThan(note.length / 2);
        expected = typing(view, note);
        const { from } = view.state.selection;
        typed = view.state.doc.textBetween(from - 3, from);
      },
    });
    try {
      expect(opened.markdown()).toBe(await written(expected));
      // The cursor stays after the keys.
      const { from } = opened.view.state.selection;
      expect(opened.view.state.doc.textBetween(from - 3, from)).toBe(typed);
      expect(opened.changes).toStrictEqual([opened.markdown()]);
      expect(opened.session.missing).toStrictEqual([]);
      // Undo takes back the keys and nothing of the note.
      while (undo(opened.view.state, opened.view.dispatch));
      expect(opened.markdown()).toBe(await written(note));
    } finally {
      await opened.destroy();
    }
  });
});
