// The text an editor has not reported yet reaches the store at the next save point.
import { describe, expect, it } from "vitest";
import { expandState } from "../settings/expandState";
import { installFakeBackend } from "../testing/fakeBackend";
import { note, noteId } from "../testing/notes";
import { createNoteEditing } from "./noteEditing";
import { createNoteWorkspace } from "../notes/noteWorkspace";

describe("flushing the shown editor", () => {
  it("saves what the editor hands over at the start of the save before a note switch", async () => {
    const backend = installFakeBackend([note("Home", null, 0, { content: "home text" }), note("Other", null, 1)]);
    let pending: string | null = null;
    const workspace = createNoteWorkspace(expandState(() => false), {
      selected: () => {},
      flushEditor: () => {
        if (pending !== null) editing.setContent(pending);
        pending = null;
      },
    });
    const editing = createNoteEditing(workspace, { crossModeMarker: () => null });
    await workspace.reloadAll();
    await workspace.selectNote(noteId("Home"));
    pending = "home text typed just now";
    await workspace.selectNote(noteId("Other"));
    expect(backend.calls.filter((call) => call.name === "update_note").map((call) => call.args)).toStrictEqual([
      { id: noteId("Home"), title: "Home", content: "home text typed just now" },
    ]);
    expect(workspace.openNote.value?.id).toBe(noteId("Other"));
  });
});
