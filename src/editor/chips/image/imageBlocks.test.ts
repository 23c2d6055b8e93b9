// Image blocks in the rich editor: the layout read from and written to the alt text, blobs
// loaded once per id with their failure kept, and pasted image files stored and inserted.
import { flushPromises } from "@vue/test-utils";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { editorsOfTest } from "../../../testing/editorsOfTest";
import { NodeSelection } from "@milkdown/kit/prose/state";
import type { HeadlessEditor } from "../../../testing/headlessEditor";
import { installFakeBridge, type RecordedCall } from "../../../testing/fakeBridge";
import { prepareImage, preparedSize } from "./prepareImage";
import { eventuallyTruthy } from "../../../testing/eventually";

const noteId = "a".repeat(32);
const blobId = (n: number) => String(n).repeat(32).slice(0, 32);
let calls: RecordedCall[] = [];
let saves = 0;
beforeEach(() => {
  saves = 0;
  calls = installFakeBridge((name, args) => {
    if (name === "save_image_blob") return blobId((saves += 1));
    if (name === "get_image_blob") {
      if ((args as { id: string }).id === blobId(9)) return Promise.reject(new Error("Blob not found"));
      return { bytesBase64: "R0lGODlhAQABAAAAACw=", mime: "image/gif" };
    }
    return null;
  });
});
const editorOver = editorsOfTest({ noteId });

const blocks = (editor: HeadlessEditor) => {
  const found: Record<string, unknown>[] = [];
  editor.view.state.doc.descendants((node) => void (node.type.name === "image_block" && found.push({ ...node.attrs })));
  return found;
};

describe("reading and writing image blocks", () => {
  const cases: [stored: string, attrs: Record<string, unknown>[], written: string][] = [
    ['![1.50,right](https://x.org/cat.png "Cat")', [{ src: "https://x.org/cat.png", caption: "Cat", ratio: 1.5, align: "right" }], '![1.50,right](https://x.org/cat.png "Cat")\n'],
    ["![0,left](a.png)", [{ src: "a.png", caption: "", ratio: 1, align: "left" }], "![1.00,left](a.png)\n"],
    ["![](a.png)", [{ src: "a.png", caption: "", ratio: 1, align: "center" }], "![1.00,center](a.png)\n"],
    ["![ 1.5 , right ](a.png)", [{ src: "a.png", caption: "", ratio: 1.5, align: "right" }], "![1.50,right](a.png)\n"],
    // An image described in words is no block: its words stay, the image inline.
    ["![abc](a.png)", [], "![abc](a.png)\n"],
    ['![Screenshot of the app, 2 panes](shot.png "Main")', [], '![Screenshot of the app, 2 panes](shot.png "Main")\n'],
    ["![1.5,middle](a.png)", [], "![1.5,middle](a.png)\n"],
    ["![2,right,x](a.png)", [{ src: "a.png", caption: "", ratio: 2, align: "right" }], "![2.00,right](a.png)\n"],
    // Among other inline content an image stays inline.
    ["see ![1.00,left](a.png) here", [], "see ![1.00,left](a.png) here\n"],
    ["> ![1.00,center](q.png)", [{ src: "q.png", caption: "", ratio: 1, align: "center" }], "> ![1.00,center](q.png)\n"],
  ];
  it.each(cases)("reads %j", async (stored, attrs, written) => {
    const editor = await editorOver(stored);
    expect(blocks(editor)).toStrictEqual(attrs);
    expect(editor.write(editor.view.state.doc)).toBe(written);
  });
});

describe("vault images", () => {
  it("request each blob once however many blocks show it, and keep a failure for its id", async () => {
    const good = `![1.00,center](tsl-blob:${blobId(1)})`;
    const missing = `![1.00,center](tsl-blob:${blobId(9)})`;
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const editor = await editorOver([good, good, missing, missing].join("\n\n"));
    await flushPromises();
    const images = [...editor.view.dom.querySelectorAll<HTMLImageElement>(".tsl-image-block__img")];
    expect(images.map((img) => [img.getAttribute("src")?.slice(0, 15) ?? null, img.className])).toStrictEqual([
      ["data:image/gif;", "tsl-image-block__img"],
      ["data:image/gif;", "tsl-image-block__img"],
      [null, "tsl-image-block__img tsl-image-block__error"],
      [null, "tsl-image-block__img tsl-image-block__error"],
    ]);
    // A second note showing the same links asks nothing more.
    await editorOver(missing);
    await flushPromises();
    expect(calls.filter((c) => c.name === "get_image_blob").map((c) => c.args)).toStrictEqual([{ id: blobId(1) }, { id: blobId(9) }]);
    expect(logged.mock.calls.every(([text]) => text === "Failed to resolve image blob:")).toBe(true);
    logged.mockRestore();
  });

  it("do not resolve an inline image's blob link", async () => {
    const editor = await editorOver(`a ![1.00,left](tsl-blob:${blobId(2)}) b`);
    await flushPromises();
    expect(calls.filter((c) => c.name === "get_image_blob")).toStrictEqual([]);
    expect(editor.view.dom.querySelector(".tsl-image-block")).toBeNull();
  });
});

const gif = (name: string) => new File([Uint8Array.from(atob("R0lGODlhAQABAAAAACw="), (c) => c.charCodeAt(0))], name, { type: "image/gif" });

describe("pasted image files", () => {
  it("are stored as blobs of the note and inserted in file order; other files are left out", async () => {
    const editor = await editorOver("text");
    editor.cursorAfter("text");
    const data = new DataTransfer();
    data.items.add(gif("one.gif"));
    data.items.add(new File(["plain"], "notes.txt", { type: "text/plain" }));
    data.items.add(gif("two.gif"));
    const event = new ClipboardEvent("paste", { clipboardData: data, cancelable: true, bubbles: true });
    editor.view.dom.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    await eventuallyTruthy(() => blocks(editor).length > 0);
    const saved = calls.filter((c) => c.name === "save_image_blob").map((c) => c.args);
    expect(saved).toStrictEqual([
      { noteId, bytesBase64: "R0lGODlhAQABAAAAACw=", mime: "image/gif" },
      { noteId, bytesBase64: "R0lGODlhAQABAAAAACw=", mime: "image/gif" },
    ]);
    expect(blocks(editor).map((attrs) => attrs.src)).toStrictEqual([`tsl-blob:${blobId(1)}`, `tsl-blob:${blobId(2)}`]);
  });
});

describe("the caption input", () => {
  const stored = "* one\n* two +num[3]\n\n![1.00,center](a.png)\n\nlast";
  const selectImage = (editor: HeadlessEditor) => {
    let at = -1;
    editor.view.state.doc.descendants((node, pos) => void (node.type.name === "image_block" && (at = pos)));
    editor.view.dispatch(editor.view.state.tr.setSelection(NodeSelection.create(editor.view.state.doc, at)));
  };
  const key = (type: string, key: string, charCode = 0) => {
    const event = new KeyboardEvent(type, { key, bubbles: true, cancelable: true });
    // The test DOM leaves a key press's character code out.
    Object.defineProperty(event, "charCode", { value: charCode });
    return event;
  };
  // Where the editor's selection stands while the caption is typed in, and what is typed.
  const cases: [name: string, place: (editor: HeadlessEditor) => void, event: () => Event][] = [
    ["a letter, the image selected", selectImage, () => key("keypress", "C", 67)],
    ["Enter, the caret in another paragraph", (editor) => editor.cursorAfter("last"), () => key("keydown", "Enter")],
    ["Tab, the caret in a list item", (editor) => editor.cursorAfter("two"), () => key("keydown", "Tab")],
    ["Backspace, the image selected", selectImage, () => key("keydown", "Backspace")],
    ["ArrowRight, the caret before a number chip", (editor) => editor.cursorAfter("two "), () => key("keydown", "ArrowRight")],
    ["a pasted text, the image selected", selectImage, () => pasted("Cat")],
  ];
  const pasted = (text: string) => {
    const data = new DataTransfer();
    data.setData("text/plain", text);
    return new ClipboardEvent("paste", { clipboardData: data, cancelable: true, bubbles: true });
  };
  it.each(cases)("keeps %s from the editor", async (_name, place, event) => {
    const editor = await editorOver(stored);
    const caption = editor.view.dom.querySelector<HTMLInputElement>(".caption-input")!;
    place(editor);
    const before = editor.view.state.doc;
    caption.focus();
    caption.dispatchEvent(event());
    expect(editor.view.state.doc.eq(before)).toBe(true);
    expect(document.activeElement).toBe(caption);
  });

  it("stores what was typed when it is left, and nothing else", async () => {
    const editor = await editorOver(stored);
    const caption = editor.view.dom.querySelector<HTMLInputElement>(".caption-input")!;
    selectImage(editor);
    caption.focus();
    caption.value = "Cat";
    caption.blur();
    expect(editor.markdown()).toBe('* one\n* two +num[3]\n\n![1.00,center](a.png "Cat")\n\nlast\n');
  });
});

describe("prepareImage", () => {
  const sizes: [width: number, height: number, shrunk: [number, number]][] = [
    [4000, 3000, [1600, 1200]],
    [800, 600, [800, 600]],
    [1600, 1600, [1600, 1600]],
    [3000, 4001, [1200, 1600]],
    [3201, 10, [1600, 5]],
  ];
  it.each(sizes)("draws %i × %i at its prepared size", (width, height, [w, h]) => {
    expect(preparedSize(width, height)).toStrictEqual({ width: w, height: h });
  });

  it("keeps a GIF's own bytes and type, embedded or as a blob", async () => {
    expect(await prepareImage(gif("a.gif"), noteId, true)).toBe("data:image/gif;base64,R0lGODlhAQABAAAAACw=");
    expect(await prepareImage(gif("a.gif"), null)).toBe("data:image/gif;base64,R0lGODlhAQABAAAAACw=");
    expect(await prepareImage(gif("a.gif"), noteId)).toBe(`tsl-blob:${blobId(1)}`);
  });
});
