// A big note opened piece by piece is the note read whole, and its opening is no edit.
import { undo } from "@milkdown/kit/prose/history";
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
