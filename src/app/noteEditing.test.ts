import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBackend, type FakeBackend } from "../testing/fakeBackend";
import { note, noteId } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";
import { createNoteEditing } from "./noteEditing";

let backend: FakeBackend;
const callsOf = (name: string) => backend.calls.filter((call) => call.name === name);

function setUp(marker: string | null = null) {
  backend = installFakeBackend([
    note("Home", null, 0, { content: "home text" }),
    note("Plans", "Home", 0, { content: "plans text", auto_checkpoint_enabled: false }),
    note("May", "Plans", 0, { view_state: '{"folds":{"h:1":true},"position":{"milkdown":7}}' }),
  ]);
  const harness = workspaceHarness();
  const editing = createNoteEditing(harness.workspace, { crossModeMarker: () => marker });
  return { ...harness, editing };
}

async function opened(name: string) {
  const state = setUp();
  await state.workspace.reloadAll();
  await state.workspace.selectNote(noteId(name));
  return state;
}

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] }));
afterEach(() => vi.useRealTimers());

describe("saveOpenNote", () => {
  it("writes nothing while the open note equals its list entry, and the whole note once it differs", async () => {
    const { workspace, editing } = await opened("Home");
    await workspace.saveOpenNote();
    expect(callsOf("update_note")).toHaveLength(0);
    editing.setContent("home text, more");
    editing.setTitle("Home base");
    expect(workspace.edited.value).toBe(true);
    await workspace.saveOpenNote();
    await workspace.saveOpenNote();
    expect(callsOf("update_note").map((call) => call.args)).toStrictEqual([
      { id: noteId("Home"), title: "Home base", content: "home text, more" },
    ]);
    expect(workspace.notes.value[0]).toMatchObject({ title: "Home base", content: "home text, more" });
  });

  it("sends a text already on its way once, a newer one again", async () => {
    const { workspace, editing } = await opened("Home");
    editing.setContent("typed");
    const first = workspace.saveOpenNote();
    const second = workspace.saveOpenNote(); // the blur's save beside the selection's, say
    editing.setContent("typed more");
    const third = workspace.saveOpenNote();
    await Promise.all([first, second, third]);
    expect(callsOf("update_note").map((call) => call.args!.content)).toStrictEqual(["typed", "typed more"]);
    expect(workspace.notes.value[0]!.content).toBe("typed more");
  });

  it("refreshes the checkpoint time after the save that took the automatic checkpoint, not after later ones", async () => {
    const { workspace, editing } = await opened("Plans");
    await vi.advanceTimersByTimeAsync(400);
    expect(workspace.lastCheckpointAt.value).toBeNull();
    await editing.setAutoCheckpointEnabled(true);
    expect(workspace.notes.value.find((n) => n.id === noteId("Plans"))!.auto_checkpoint_enabled).toBe(true);
    backend.now = "2030-01-02T08:00:00Z";
    editing.setContent("first edit");
    await workspace.saveOpenNote();
    expect(workspace.lastCheckpointAt.value).toBe("2030-01-02T08:00:00Z");
    expect(backend.snapshots.map((s) => [s.kind, s.content])).toStrictEqual([["auto", "plans text"]]);
    const reads = callsOf("get_latest_snapshot_created_at").length;
    editing.setContent("second edit");
    await workspace.saveOpenNote();
    expect(callsOf("get_latest_snapshot_created_at")).toHaveLength(reads);
  });
});

describe("the checkpoint time of a selected note", () => {
  it("is cleared at once and read 400 ms later; a newer selection or a vault load replaces the read", async () => {
    const { workspace, flows } = setUp();
    backend.snapshots.push({ historyId: noteId("Home"), created: "2030-01-01T09:00:00Z", kind: "manual", content: "" });
    await workspace.reloadAll();
    await workspace.selectNote(noteId("Home"));
    await vi.advanceTimersByTimeAsync(399);
    expect(callsOf("get_latest_snapshot_created_at")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(workspace.lastCheckpointAt.value).toBe("2030-01-01T09:00:00Z");

    await workspace.selectNote(noteId("Plans"));
    expect(workspace.lastCheckpointAt.value).toBeNull();
    await vi.advanceTimersByTimeAsync(200);
    await workspace.selectNote(noteId("Home"));
    await vi.advanceTimersByTimeAsync(399);
    expect(callsOf("get_latest_snapshot_created_at")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(callsOf("get_latest_snapshot_created_at").map((c) => c.args!.historyId)).toStrictEqual([noteId("Home"), noteId("Home")]);

    await workspace.selectNote(noteId("May"));
    await flows.startUp();
    await vi.advanceTimersByTimeAsync(1000);
    expect(callsOf("get_latest_snapshot_created_at")).toHaveLength(2);
  });
});

describe("history actions", () => {
  it("checkpoint saves first, takes a manual snapshot and reads its time; one action at a time", async () => {
    const { workspace, editing } = await opened("Home");
    editing.setContent("edited");
    backend.now = "2030-02-01T00:00:00Z";
    const first = editing.checkpoint();
    expect(editing.historyBusy.value).toBe(true);
    await editing.checkpoint(); // does nothing while the first runs
    await first;
    expect(editing.historyBusy.value).toBe(false);
    expect(backend.snapshots.filter((s) => s.kind === "manual").map((s) => s.content)).toStrictEqual(["edited"]);
    expect(workspace.lastCheckpointAt.value).toBe("2030-02-01T00:00:00Z");
    const order = backend.calls.map((c) => c.name).filter((n) => /snapshot|update_note$/.test(n));
    // The save took the note's automatic checkpoint first, and read its time.
    expect(order).toStrictEqual([
      "update_note",
      "get_latest_snapshot_created_at",
      "create_note_snapshot",
      "get_note_snapshots",
      "get_latest_snapshot_created_at",
    ]);
  });

  it("alerts when the checkpoint fails and clears the busy flag", async () => {
    const { editing } = await opened("Home");
    const alert = vi.fn();
    window.alert = alert;
    backend.failNext.set("create_note_snapshot", "disk full");
    await editing.checkpoint();
    expect(alert).toHaveBeenCalledWith("Could not checkpoint this note: disk full");
    expect(editing.historyBusy.value).toBe(false);
  });

  it("leaves the auto-checkpoint flag as stored when the switch fails", async () => {
    const { workspace, editing } = await opened("Home");
    backend.failNext.set("set_note_auto_checkpoint_enabled", "locked");
    await expect(editing.setAutoCheckpointEnabled(false)).rejects.toThrow("locked");
    expect(workspace.openNote.value!.auto_checkpoint_enabled).toBe(true);
    expect(editing.historyBusy.value).toBe(false);
  });
});

describe("view positions and modes", () => {
  it.each([
    ["the open note, keeping the other mode's position", "May", "May", '{"folds":{"h:1":true},"position":{"milkdown":7,"raw":42}}'],
    ["another note, read with get_note", "Home", "May", '{"folds":{"h:1":true},"position":{"milkdown":7,"raw":42}}'],
  ])("stores the raw position of %s", async (_, openName, target, stored) => {
    const { workspace, editing } = await opened(openName);
    await editing.positionChange("raw", noteId(target), 42);
    expect(callsOf("update_note_view_position").at(-1)!.args).toStrictEqual({ noteId: noteId(target), position: { milkdown: 7, raw: 42 } });
    expect(backend.notes().find((n) => n.id === noteId(target))!.view_state).toBe(stored);
    if (openName === target) expect(workspace.openNote.value!.view_state).toBe(stored);
    expect(workspace.notes.value.find((n) => n.id === noteId(target))!.view_state).toBe(stored);
  });

  it("writes nothing when the position is the stored one", async () => {
    const { editing } = await opened("May");
    await editing.positionChange("milkdown", noteId("May"), 7);
    expect(callsOf("update_note_view_position")).toHaveLength(0);
  });

  it("keeps no position for a note the list no longer holds", async () => {
    const { workspace, editing } = await opened("Home");
    workspace.clearAll();
    await editing.positionChange("raw", noteId("Home"), 5);
    expect(callsOf("get_note")).toHaveLength(1);
    expect(callsOf("update_note_view_position")).toHaveLength(0);
  });

  it("replaces a view state that is no JSON by the position alone", async () => {
    const { workspace, editing } = await opened("Home");
    workspace.openNote.value!.view_state = "{broken";
    await editing.positionChange("milkdown", noteId("Home"), 3);
    expect(workspace.openNote.value!.view_state).toBe('{"position":{"milkdown":3}}');
  });

  it("takes the shown editor's marker on a mode change, and nothing for the current mode", async () => {
    const { editing } = setUp("Plans for May");
    editing.setMode("milkdown");
    expect(editing.crossModeMarker.value).toBeNull();
    editing.setMode("raw");
    expect([editing.mode.value, editing.crossModeMarker.value]).toStrictEqual(["raw", "Plans for May"]);
    editing.consumeCrossModeMarker();
    editing.requestRawHighlight(["Zürich"]);
    expect(editing.highlightWords.value).toStrictEqual(["Zürich"]);
    expect(editing.crossModeMarker.value).toBeNull(); // already raw: no switch
  });

  it("lists the open note's ancestors root first, with the list's titles", async () => {
    const { editing } = await opened("May");
    expect(editing.breadcrumbs.value).toStrictEqual([
      { id: noteId("Home"), title: "Home" },
      { id: noteId("Plans"), title: "Plans" },
    ]);
  });
});
