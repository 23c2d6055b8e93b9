// Constructs of real notes that the rich view once refused or changed come back as written:
// reference links and their definitions, fences with an info string, empty items, front matter,
// links over marks, links that show their address, line feeds written as references.
import { afterEach, describe, expect, it, vi } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";

let open: HeadlessEditor[] = [];
afterEach(async () => {
  for (const editor of open) await editor.destroy();
  open = [];
  vi.restoreAllMocks();
});
async function editorOver(stored: string) {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const editor = await headlessEditor(stored);
  open.push(editor);
  return editor;
}

describe("written as read", () => {
  it.each([
    ["full, collapsed and shortcut references", "See [the docs][d], [API][] and [Guide].\n\n[d]: https://x.org/docs \"Docs\"\n[api]: <https://x.org/a b>\n\n[Guide]: /guide\n"],
    ["a reference in a list, its definition in a quote", "* [item][i]\n\n> [i]: /item\n"],
    ["an image reference inside a link reference", "[![Build][badge]][ci]\n\n[badge]: https://x.org/b.svg\n[ci]: https://x.org/ci\n"],
    ["references in a note read in pieces", `${"* item\n".repeat(400)}\n[far][f]\n\n[f]: /far\n`],
    ["a fence's whole info string", "```js {1,3} title=\"a.js\"\nlet a;\n```\n"],
    ["empty items", "1. one\n2.\n3. three\n\n* a\n*\n* b\n"],
    ["front matter", "---\ntitle: A note\ntags: [a, b]\n---\n\n# Head\n"],
    ["links over marks", "[**Docs**](/d), **[Bold](/b)** and [*Syntax* in `code`](/s)\n"],
    ["links that show their address", "[me@x.org](mailto:me@x.org), [https://x.org](https://x.org) and <https://y.org>\n"],
    ["line feeds written as references", "a&#10;&#10;b\n"],
    ["a code span with blanks before its line end", "`foo   bar \nbaz`\n"],
    ["an image described in words", "![Screenshot of the app](shot.png)\n"],
    ["HTML as written", "a<br>b <span class=\"x\">c</span>\n"],
    ["empty lines as written", "a\n\n<br>\n\nb\n\n<BR/>\n\n<br />\n\nc\n"],
  ])("%s", async (_name, stored) => {
    const editor = await editorOver(stored);
    expect(editor.session.missing).toStrictEqual([]);
    expect(editor.markdown()).toBe(stored);
  });

  it("writes a reference whose address was changed as an inline link, its definition kept", async () => {
    const editor = await editorOver("[x][r]\n\n[r]: /old\n");
    const { state } = editor.view;
    const link = state.schema.marks.link!;
    const mark = state.doc.firstChild!.firstChild!.marks.find((m) => m.type === link)!;
    editor.view.dispatch(state.tr.removeMark(1, 2, link).addMark(1, 2, link.create({ ...mark.attrs, href: "/new" })));
    expect(editor.markdown()).toBe("[x](/new)\n\n[r]: /old\n");
  });

  it("types after a definition at the end into a paragraph after it", async () => {
    const editor = await editorOver("[x][r]\n\n[r]: /r\n");
    editor.view.dispatch(editor.view.state.tr);
    editor.cursorAfter("\u0000");
    editor.type("more");
    expect(editor.markdown()).toBe("[x][r]\n\n[r]: /r\n\nmore\n");
  });
});
