import { describe, expect, it } from "vitest";
import { backendApi } from "../api/backendApi";
import { installFakeBackend } from "../testing/fakeBackend";
import { note, noteId } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";
import { createDeletedNotesFlows } from "./deletedNotesFlows";

async function withDeleted(...titles: string[]) {
  const backend = installFakeBackend([note("Home", null, 0), note("Plans", "Home", 0), note("Old", "Home", 1)]);
  const { workspace } = workspaceHarness();
  for (const title of titles) await backendApi.deleteNote(noteId(title));
  await workspace.reloadAll();
  return { backend, workspace, deleted: createDeletedNotesFlows(workspace) };
}

describe("the deleted notes", () => {
  it("restores the chosen note, opens it, and the choice moves on to the next entry", async () => {
    const { backend, workspace, deleted } = await withDeleted("Plans", "Old");
    await deleted.load();
    // Newest deletion first.
    expect([deleted.histories.value.map((entry) => entry.title), deleted.selectedId.value]).toStrictEqual([["Old", "Plans"], noteId("Old")]);

    await deleted.restore(noteId("Old"));
    expect(workspace.openNote.value?.title).toBe("Old");
    expect(workspace.store.get(noteId("Old"))).toBeDefined();
    expect([deleted.histories.value.map((entry) => entry.title), deleted.selectedId.value]).toStrictEqual([["Plans"], noteId("Plans")]);

    await deleted.deleteForGood(noteId("Plans"));
    expect([deleted.histories.value, deleted.selectedId.value, backend.deleted]).toStrictEqual([[], null, []]);
  });

  it("keeps the choice while its entry is listed and runs one action at a time", async () => {
    const { backend, deleted } = await withDeleted("Plans", "Old");
    await deleted.load();
    deleted.select(noteId("Plans"));
    await deleted.load();
    expect(deleted.selectedId.value).toBe(noteId("Plans"));
    const first = deleted.restore(noteId("Plans"));
    await deleted.restore(noteId("Old"));
    await first;
    expect(backend.calls.filter((call) => call.name === "recover_deleted_note").map((call) => call.args)).toStrictEqual([{ historyId: noteId("Plans") }]);
  });
});
