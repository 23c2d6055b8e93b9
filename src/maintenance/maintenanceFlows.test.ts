import { describe, expect, it } from "vitest";
import { createHistoryCleanupFlows } from "../history/historyCleanupFlows";
import { installFakeBackend } from "../testing/fakeBackend";
import { backendApi } from "../api/backendApi";
import { nameOf, note, noteId } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";
import { createMaintenanceFlows } from "./maintenanceFlows";

const blobA = "a".repeat(32);
const blobB = "b".repeat(32);

async function maintenanceOf(contents: Record<string, string>) {
  const backend = installFakeBackend(Object.entries(contents).map(([title, content], i) => note(title, null, i, { content })));
  const { workspace } = workspaceHarness();
  await workspace.reloadAll();
  const cleanup = createHistoryCleanupFlows({ snapshotsDeleted: async () => {} });
  const flows = createMaintenanceFlows(workspace, cleanup);
  const updates = () => backend.calls.filter((call) => call.name === "update_note").map((call) => call.args?.id);
  return { backend, workspace, flows, updates };
}

describe("the maintenance findings", () => {
  it("checks the three findings on opening; a failing check leaves its finding checking and shows its text", async () => {
    const { backend, flows } = await maintenanceOf({ Ops: "#tag\\[Ops] @secret\\[entry=a;field=login]", Old: "@num\\[2] @status[done]" });
    backend.blobs.set(blobA, 1_000_000).set(blobB, 572_864);
    await flows.open();
    expect([flows.orphanedBlobs.value, flows.escapedTokens.value, flows.legacySigils.value, flows.error.value]).toStrictEqual([
      { blob_ids: [blobA, blobB], count: 2, total_bytes: 1_572_864 },
      { noteIds: [noteId("Ops")], tokenCount: 2 },
      { noteIds: [noteId("Old")], tokenCount: 2 },
      "",
    ]);

    backend.failNext.set("preview_orphaned_blobs", "The vault is busy");
    await flows.open();
    expect([flows.orphanedBlobs.value, flows.escapedTokens.value?.tokenCount, flows.error.value]).toStrictEqual([null, 2, "The vault is busy"]);
  });

  it("repairs escaped markers after saving the open note, rebuilds its editor, and scans again", async () => {
    const { backend, workspace, flows, updates } = await maintenanceOf({ Ops: "#tag\\[Ops]", Plain: "fine", Code: "`#tag\\[x]` #tag\\[y]" });
    await workspace.selectNote(noteId("Ops"));
    workspace.openNote.value!.content = "#tag\\[Ops] and !deadline\\[2025\\_12]";
    await flows.open();
    expect(flows.escapedTokens.value).toStrictEqual({ noteIds: [noteId("Ops"), noteId("Code")], tokenCount: 2 });
    const version = workspace.restoreVersion.value;

    // The scan ran before the open note's words were saved; the repair saves them first.
    await flows.repairEscapedTokens([noteId("Ops"), noteId("Code"), noteId("Gone")]);
    expect(backend.notes().map((n) => n.content)).toStrictEqual(["#tag[Ops] and !deadline[2025_12]", "fine", "`#tag\\[x]` #tag[y]"]);
    expect(updates()).toStrictEqual([noteId("Ops"), noteId("Ops"), noteId("Code")]);
    expect([workspace.openNote.value!.content, workspace.restoreVersion.value]).toStrictEqual(["#tag[Ops] and !deadline[2025_12]", version + 1]);
    expect([flows.escapedTokens.value, flows.busy.value]).toStrictEqual([{ noteIds: [], tokenCount: 0 }, false]);
  });

  it("converts older names, then finds the escaped markers they were; a failing write stops the run", async () => {
    const { backend, flows, updates } = await maintenanceOf({ A: "@num\\[2]", B: "@deadline[2025-12-31]", C: "@sum[]" });
    await flows.open();
    backend.failNext.set("get_all_notes", "Storage failed");
    await flows.repairLegacySigils(flows.legacySigils.value!.noteIds);
    expect([flows.error.value, updates()]).toStrictEqual(["Storage failed", []]);

    await flows.repairLegacySigils(flows.legacySigils.value!.noteIds);
    expect([flows.error.value, backend.notes().map((n) => n.content)]).toStrictEqual(["", ["+num\\[2]", "!deadline[2025-12-31]", "=sum[]"]]);
    expect([flows.legacySigils.value, flows.escapedTokens.value]).toStrictEqual([
      { noteIds: [], tokenCount: 0 },
      { noteIds: [noteId("A")], tokenCount: 1 },
    ]);
  });

  it("keeps each rewritten note's text before the repair as a snapshot, whatever the session's checkpoints did", async () => {
    const { backend, flows } = await maintenanceOf({ A: "#tag\\[a] @num[1]", B: "@deadline[2024-01-01]", Same: "    @num[1]" });
    // A's automatic checkpoint of this session is used up by an earlier edit; B has them off.
    await backendApi.updateNote(noteId("A"), "A", "#tag\\[a] @num[1] edited");
    backend.notes()[1]!.auto_checkpoint_enabled = false;
    await flows.open();
    await flows.repairEscapedTokens(flows.escapedTokens.value!.noteIds);
    await flows.repairLegacySigils(flows.legacySigils.value!.noteIds);
    expect(backend.notes().map((n) => n.content)).toStrictEqual(["#tag[a] +num[1] edited", "!deadline[2024-01-01]", "    @num[1]"]);
    expect(backend.snapshots.map((snap) => [nameOf(snap.historyId), snap.kind, snap.content])).toStrictEqual([
      ["A", "auto", "#tag\\[a] @num[1]"],
      ["A", "manual", "#tag\\[a] @num[1] edited"],
      ["A", "manual", "#tag[a] @num[1] edited"],
      ["B", "manual", "@deadline[2024-01-01]"],
    ]);
  });

  it("stops at the first failing write, keeping the notes already rewritten", async () => {
    const { backend, flows, updates } = await maintenanceOf({ A: "#tag\\[a]", B: "#tag\\[b]", C: "#tag\\[c]" });
    await flows.open();
    const bridge = window.__tsl.invoke;
    let writes = 0;
    window.__tsl.invoke = async (name, args) => {
      if (name === "update_note" && ++writes === 2) throw new Error("Storage failed");
      return bridge(name, args);
    };
    await flows.repairEscapedTokens(flows.escapedTokens.value!.noteIds);
    expect([flows.error.value, flows.busy.value, updates()]).toStrictEqual(["Storage failed", false, [noteId("A")]]);
    expect(backend.notes().map((n) => n.content)).toStrictEqual(["#tag[a]", "#tag\\[b]", "#tag\\[c]"]);
  });

  it("deletes only blobs still orphaned once the open note is saved, and reads the finding again", async () => {
    const { backend, workspace, flows } = await maintenanceOf({ Pics: "" });
    backend.blobs.set(blobA, 10).set(blobB, 20);
    await workspace.selectNote(noteId("Pics"));
    await flows.open();
    // An image pasted into the open note, not saved yet when the panel looked.
    workspace.openNote.value!.content = `![](tessaline-blob://${blobA})`;
    await flows.cleanOrphanedBlobs(flows.orphanedBlobs.value!.blob_ids);
    expect([[...backend.blobs.keys()], flows.orphanedBlobs.value]).toStrictEqual([[blobA], { blob_ids: [], count: 0, total_bytes: 0 }]);
    const calls = backend.calls.length;
    await flows.cleanOrphanedBlobs([]);
    expect(backend.calls.length).toBe(calls);
  });
});
