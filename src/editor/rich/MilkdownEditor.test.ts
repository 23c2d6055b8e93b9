// The rich editor component on the real Crepe editor: the lock banner and its hand-over, the
// last keystrokes handed over when it goes away, and the tag picker and card through its pop-ups.
import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { undo } from "@milkdown/kit/prose/history";
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Tag } from "../../api/commands/tags";
import { installFakeBridge, type RecordedCall } from "../../testing/fakeBridge";
import { richEditorProps } from "../../testing/editorProps";
import MilkdownEditor from "./MilkdownEditor.vue";
import { eventually } from "../../testing/eventually";

const work: Tag = { id: "a".repeat(32), name: "work", color: "#a6e3a1", created_at: "2026-01-01T00:00:00Z" };

let wrapper: VueWrapper | null = null;
let calls: RecordedCall[];
beforeEach(() => {
  const host = document.body.appendChild(document.createElement("div"));
  host.id = "tsl-popups";
  calls = installFakeBridge(() => "b".repeat(32));
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

async function mounted(value: string, extra: Record<string, unknown> = {}) {
  const callbacks = {
    onChange: vi.fn(),
    onSave: vi.fn(),
    onPositionChange: vi.fn(),
    onTagsChanged: vi.fn(),
    onRequestRawHighlight: vi.fn(),
  };
  wrapper = mount(MilkdownEditor, {
    attachTo: document.body,
    props: richEditorProps(value, { availableTags: [work], ...callbacks, ...extra }),
  });
  const exposed = wrapper.vm as unknown as { editorView(): EditorView | null };
  await eventually(() => expect(exposed.editorView()).not.toBeNull());
  return { wrapper, view: exposed.editorView()!, ...callbacks };
}

function type(view: EditorView, text: string): void {
  for (const char of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp("handleTextInput", (f) => f(view, from, to, char, () => view.state.tr.insertText(char, from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText(char, from, to));
  }
}

describe("integrity lock", () => {
  it("shows the banner, hands the words to the raw view and reports nothing", async () => {
    const { wrapper, view, onChange, onRequestRawHighlight } = await mounted("Word one.\n\n![one [two](/word/Alpha)](/x.png)");
    const banner = wrapper.find(".integrity-lock");
    expect(banner.attributes("role")).toBe("alert");
    expect(banner.text()).toContain("2 words would be lost if it were saved");
    expect(view.editable).toBe(false);
    await banner.find(".integrity-lock-highlight-btn").trigger("click");
    expect(onRequestRawHighlight).toHaveBeenCalledWith(["word", "alpha"]);
    wrapper.unmount();
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe("going away", () => {
  it("hands over what was typed within 200 ms and the cursor position, without a save", async () => {
    const { wrapper, view, onChange, onSave, onPositionChange } = await mounted("draft");
    view.dispatch(view.state.tr.setSelection(TextSelection.atEnd(view.state.doc)));
    type(view, "s");
    wrapper.unmount();
    expect(onChange).toHaveBeenCalledWith("drafts\n");
    expect(onPositionChange).toHaveBeenCalledWith("n1", 7);
    await new Promise((resolve) => setTimeout(resolve, 800));
    expect(onSave).not.toHaveBeenCalled();
    expect(onChange).toHaveBeenCalledTimes(1);
  });
});

describe("cursor on opening", () => {
  const frames: FrameRequestCallback[] = [];
  beforeEach(() => {
    frames.length = 0;
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
  });
  const nextFrame = () => frames.splice(0).forEach((callback) => callback(0));

  it("goes to the stored position on the first frame", async () => {
    const { view } = await mounted("hello world", { viewState: '{"position":{"milkdown":4}}' });
    nextFrame();
    expect(view.state.selection.from).toBe(4);
  });

  it("stays where the user typed before the first frame", async () => {
    const { view, onChange } = await mounted("hello world", { viewState: '{"position":{"milkdown":4}}' });
    view.dispatch(view.state.tr.setSelection(TextSelection.atEnd(view.state.doc)));
    type(view, "!");
    const typedAt = view.state.selection.from;
    nextFrame();
    type(view, "?");
    expect(view.state.selection.from).toBe(typedAt + 1);
    (wrapper!.vm as unknown as { flushChanges(): void }).flushChanges();
    expect(onChange).toHaveBeenLastCalledWith("hello world!?\n");
  });
});

describe("tags", () => {
  it("puts the tag picked from the dropdown in place of the typed trigger", async () => {
    const { view, onChange } = await mounted("");
    type(view, "Plan #tag w");
    await flushPromises();
    const row = document.querySelector<HTMLElement>(".tag-picker-item");
    expect(row?.textContent).toContain("work");
    row!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    await eventually(() => expect(onChange).toHaveBeenCalledWith("Plan #tag[work]\n"));
    expect(document.querySelector(".tag-picker-item")).toBeNull();
  });

  it("creates the missing tag from the card of an unknown chip", async () => {
    const { view, onTagsChanged } = await mounted("#tag[Ops]");
    view.dom.querySelector(".tsl-tag-chip")!.dispatchEvent(new MouseEvent("mouseenter"));
    await flushPromises();
    const create = document.querySelector<HTMLButtonElement>(".tag-info-card__create")!;
    expect(create.textContent).toContain("Create a tag named “Ops”");
    create.click();
    await eventually(() => expect(onTagsChanged).toHaveBeenCalledTimes(1));
    expect(calls.filter((c) => c.name === "create_tag")).toStrictEqual([{ name: "create_tag", args: { name: "Ops", color: "#cdd6f4" } }]);
    await flushPromises();
    expect(document.querySelector(".tag-info-card")).toBeNull();
  });

  it("refuses to create a tag whose name no marker can hold", async () => {
    // A chip pasted from HTML may carry any name.
    const { view } = await mounted("");
    view.dispatch(view.state.tr.insert(1, view.state.schema.nodes.tag_chip!.create({ tagName: "a]b" })));
    view.dom.querySelector(".tsl-tag-chip")!.dispatchEvent(new MouseEvent("mouseenter"));
    await flushPromises();
    expect(document.querySelector(".tag-info-card__create")).toBeNull();
    expect(document.querySelector(".tag-info-card__refused")!.textContent).toContain("cannot hold “]” or a line break");
  });
});

describe("opening a big note", () => {
  const items = Array.from({ length: 2000 }, (_, i) => `${"  ".repeat(i % 4)}- item ${i} of the list`).join("\n");
  const big = `# Big\n\n${items}\n\nlast paragraph\n`;

  /** Holds the page's frames until the answered call runs them: the rest of the note is read only
   * after the first screen's frame, however quick the reading. */
  function holdFrames(): () => void {
    const held: FrameRequestCallback[] = [];
    const frames = vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => held.push(callback));
    return () => {
      frames.mockRestore();
      for (const callback of held.splice(0)) callback(performance.now());
    };
  }

  it("takes typing at once, reports nothing of its own until the whole text is in, and keeps it out of the undo history", async () => {
    const callbacks = { onChange: vi.fn(), onSave: vi.fn(), onPositionChange: vi.fn() };
    const release = holdFrames();
    wrapper = mount(MilkdownEditor, { attachTo: document.body, props: richEditorProps(big, callbacks) });
    const exposed = wrapper.vm as unknown as { editorView(): EditorView | null; selectAll(): void };
    await eventually(() => expect(wrapper!.find(".ProseMirror").exists()).toBe(true));
    const editable = wrapper.find(".ProseMirror");
    expect(editable.text()).toContain("item 0 of the list");
    expect(editable.text()).not.toContain("last paragraph");
    expect(editable.attributes("contenteditable")).toBe("true");
    // The operations wait for the whole text too.
    expect(exposed.editorView()).toBeNull();
    exposed.selectAll();
    release();

    await eventually(() => expect(exposed.editorView()).not.toBeNull());
    const view = exposed.editorView()!;
    expect(view.state.doc.textContent).toContain("item 1999 of the list");
    expect(view.state.doc.lastChild!.textContent).toBe("last paragraph");
    expect(view.editable).toBe(true);
    expect(undo(view.state, view.dispatch)).toBe(false);
    await new Promise((resolve) => setTimeout(resolve, 800));
    expect(callbacks.onChange).not.toHaveBeenCalled();
    expect(callbacks.onSave).not.toHaveBeenCalled();
  });

  it("keeps a key pressed before the whole text is in, and the cursor where it was pressed", async () => {
    const callbacks = { onChange: vi.fn(), onSave: vi.fn(), onPositionChange: vi.fn() };
    const release = holdFrames();
    const props = richEditorProps(big, { ...callbacks, viewState: '{"position":{"milkdown":9}}' });
    wrapper = mount(MilkdownEditor, { attachTo: document.body, props });
    const exposed = wrapper.vm as unknown as { editorView(): EditorView | null };
    await vi.waitFor(() => expect(wrapper!.find(".ProseMirror").exists()).toBe(true));
    const editable = wrapper.find(".ProseMirror").element as HTMLElement;
    editable.focus();
    // Enter at the start of the note: an empty paragraph before the heading.
    expect(editable.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }))).toBe(false);
    release();
    await vi.waitFor(() => expect(exposed.editorView()).not.toBeNull(), { timeout: 20_000 });
    const view = exposed.editorView()!;
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(view.state.doc.firstChild!.type.name).toBe("paragraph");
    expect(view.state.doc.lastChild!.textContent).toBe("last paragraph");
    // At the start of the heading the Enter moved down, not at the stored position.
    expect(view.state.selection.from).toBe(3);
    expect(callbacks.onChange).toHaveBeenCalledTimes(1);
    expect(callbacks.onChange.mock.calls[0]![0]).toMatch(/^<br \/>\n\n# Big\n[^]*last paragraph\n$/);
  }, 30_000);

  it("going away before the whole text is in hands over nothing", async () => {
    const callbacks = { onChange: vi.fn(), onSave: vi.fn(), onPositionChange: vi.fn() };
    const release = holdFrames();
    wrapper = mount(MilkdownEditor, { attachTo: document.body, props: richEditorProps(big, callbacks) });
    await eventually(() => expect(wrapper!.find(".ProseMirror").exists()).toBe(true));
    wrapper.unmount();
    wrapper = null;
    release();
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(callbacks.onChange).not.toHaveBeenCalled();
    expect(callbacks.onPositionChange).not.toHaveBeenCalled();
    expect(console.error).not.toHaveBeenCalled();
  });
});
