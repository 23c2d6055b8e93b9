import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ref } from "vue";
import { installFakeBackend, type FakeBackend } from "../testing/fakeBackend";
import { note, noteId } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";
import { createHistoryFlows } from "./historyFlows";

let backend: FakeBackend;

async function opened() {
  backend = installFakeBackend([note("Home", null, 0, { content: "checkpointed text", auto_checkpoint_enabled: false })]);
  const { workspace } = workspaceHarness();
  await workspace.reloadAll();
  await workspace.selectNote(noteId("Home"));
  const busy = ref(false);
  return { workspace, busy, history: createHistoryFlows(workspace, busy) };
}

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
afterEach(() => vi.useRealTimers());

describe("restoring a snapshot into the editor", () => {
  it("keeps the replaced text as a checkpoint before writing the snapshot's text", async () => {
    const { workspace, history } = await opened();
    const open = workspace.openNote.value!;
    open.content = "typed but not yet saved";
    workspace.edited.value = true;
    const version = workspace.restoreVersion.value;

    await history.restoreIntoEditor({ title: "Home", content: "checkpointed text" });

    // The replaced text reaches the vault and a checkpoint of it before the restored text is written.
    const writes = backend.calls.filter((call) => call.name === "update_note" || call.name === "create_note_snapshot");
    expect(writes.map((call) => [call.name, call.args?.content ?? null])).toStrictEqual([
      ["update_note", "typed but not yet saved"],
      ["create_note_snapshot", null],
      ["update_note", "checkpointed text"],
    ]);
    expect(backend.snapshots.map((snapshot) => snapshot.content)).toStrictEqual(["typed but not yet saved"]);
    expect([workspace.openNote.value!.content, workspace.restoreVersion.value]).toStrictEqual(["checkpointed text", version + 1]);
  });

  it("does nothing while another history action holds the flag", async () => {
    const { busy, history } = await opened();
    busy.value = true;
    await history.restoreIntoEditor({ title: "Other", content: "other" });
    await history.deleteAll("any");
    expect(backend.calls.filter((call) => ["update_note", "create_note_snapshot", "delete_all_note_snapshots"].includes(call.name))).toHaveLength(0);
  });
});
