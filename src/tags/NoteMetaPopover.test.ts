import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { flushPromises, mount } from "@vue/test-utils";
import type { Note } from "../api/commands/notes";
import { installFakeBridge } from "../testing/fakeBridge";
import { note } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";
import NoteMetaPopover from "./NoteMetaPopover.vue";
import { createNoteInfo } from "./noteInfoState";

beforeEach(() => {
  const host = document.body.appendChild(document.createElement("div"));
  host.id = "tsl-popups";
});
afterEach(() => document.body.replaceChildren());

const anchor = { left: 10, top: 20, right: 10, bottom: 20 };

async function shown(fields: Partial<Note>) {
  mount(NoteMetaPopover, { attachTo: document.body, props: { visible: true, anchorRect: anchor, note: note("Inbox", "Root", 3, fields) } });
  await flushPromises();
  const popup = document.querySelector(".note-meta-popover")!;
  const pairs = [...popup.querySelectorAll("dt")].map((dt) => [dt.textContent, dt.nextElementSibling!.textContent]);
  return { pairs: Object.fromEntries(pairs) as Record<string, string>, viewState: popup.querySelector("pre")!.textContent };
}

describe("the note info pop-over", () => {
  it("lists the stored facts in their order, with the view state re-printed", async () => {
    const { pairs, viewState } = await shown({
      tags: ["t1", "gone"],
      note_color: "#89b4fa",
      note_color_treatment: "border",
      auto_checkpoint_enabled: false,
      view_state: '{"folds":{"h/1:A":true}}',
    });
    expect(Object.keys(pairs)).toStrictEqual([
      "ID", "Parent ID", "History ID", "Sort order", "Created", "Updated", "Autocheckpoint",
      "Leaf color", "Note color", "Note color treatment", "Tags",
    ]);
    expect([pairs["Sort order"], pairs["Created"], pairs["Autocheckpoint"], pairs["Note color"], pairs["Tags"]]).toStrictEqual([
      "3", "2024-03-01T10:00:00Z", "No", "#89b4fa", "t1, gone",
    ]);
    expect(viewState).toBe('{\n  "folds": {\n    "h/1:A": true\n  }\n}');
  });

  it.each([
    ["an unset colour and no tags", { leaf_color: null, tags: null }, { "Leaf color": "inherit", Tags: "—", "Note color": "—" }, "{}"],
    ["a blocked leaf colour and an empty tag list", { leaf_color: "", tags: [] }, { "Leaf color": "blocked", Tags: "—" }, "{}"],
    ["a view state that is not JSON", { leaf_color: "#a6e3a1", view_state: "{broken" }, { "Leaf color": "#a6e3a1" }, "{broken"],
    ["an empty view state", { view_state: "" }, { "Parent ID": "526f6f74000000000000000000000000" }, "—"],
  ])("shows %s", async (_case, fields, expected, viewState) => {
    const shownNote = await shown(fields as Partial<Note>);
    expect(shownNote.pairs).toMatchObject(expected);
    expect(shownNote.viewState).toBe(viewState);
  });
});

describe("the note info of the root", () => {
  it("reads the note afresh, shows the open note as edited, and closes when another note opens", async () => {
    const inbox = note("Inbox", null, 0, { view_state: '{"old":1}' });
    const other = note("Other", null, 1);
    installFakeBridge((name, args) => {
      if (name === "get_note") return (args as { id: string }).id === inbox.id ? { ...inbox, view_state: '{"new":1}' } : other;
      return null;
    });
    const { workspace } = workspaceHarness();
    workspace.store.load([inbox, other]);
    const info = createNoteInfo(workspace);
    await info.open({ noteId: inbox.id, x: 1, y: 2 });
    expect([info.state.active, info.shown.value?.view_state]).toStrictEqual([true, '{"new":1}']);

    await workspace.selectNote(inbox.id);
    workspace.openNote.value!.title = "Inbox, edited";
    await info.open({ noteId: inbox.id, x: 1, y: 2 });
    expect(info.shown.value?.title).toBe("Inbox, edited");

    await workspace.selectNote(other.id);
    await flushPromises();
    expect([info.state.active, info.shown.value]).toStrictEqual([false, null]);
  });

  it("falls back to the note's record in the list when the read fails", async () => {
    const inbox = note("Inbox", null, 0);
    installFakeBridge((name) => {
      if (name === "get_note") throw new Error("Note not found");
      return null;
    });
    const { workspace } = workspaceHarness();
    workspace.store.load([inbox]);
    const info = createNoteInfo(workspace);
    await info.open({ noteId: inbox.id, x: 1, y: 2 });
    expect(info.shown.value?.id).toBe(inbox.id);
  });
});
