import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushPromises } from "@vue/test-utils";
import { createNoteWorkspace } from "../notes/noteWorkspace";
import { expandState } from "../settings/expandState";
import { installFakeBackend, type FakeBackend } from "../testing/fakeBackend";
import { note } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";

const base = "a\nb\nc\n";
let backend: FakeBackend;

beforeEach(() => {
  localStorage.clear();
  backend = installFakeBackend([note("Inbox", null, 0, { content: base })]);
});
afterEach(() => vi.restoreAllMocks());

/** The open note, with this device's unsaved text, after another device's text was stored by a run. */
async function afterRun(typedHere: string | null, receivedText: string) {
  const app = workspaceHarness();
  await app.flows.startUp();
  await app.workspace.selectNote(app.workspace.notes.value[0]!.id);
  if (typedHere !== null) app.workspace.openNote.value!.content = typedHere;
  backend.notes()[0]!.content = receivedText;
  const restoresBefore = app.workspace.restoreVersion.value;
  await app.flows.reloadAfterSync();
  await flushPromises();
  return { app, rebuilt: app.workspace.restoreVersion.value > restoresBefore };
}

describe("a sync run that changed the open note", () => {
  it("shows the received text in the editor when nothing was typed here, and writes nothing", async () => {
    const { app, rebuilt } = await afterRun(null, "a\nb\nC\n");
    expect([app.workspace.openNote.value!.content, rebuilt]).toStrictEqual(["a\nb\nC\n", true]);
    expect(backend.calls.some((call) => call.name === "update_note")).toBe(false);
  });

  it("merges the keys typed here with the received text against the text last saved, and stores the merge", async () => {
    const { app, rebuilt } = await afterRun("A\nb\nc\n", "a\nb\nC\n");
    expect([app.workspace.openNote.value!.content, rebuilt]).toStrictEqual(["A\nb\nC\n", true]);
    expect(backend.notes()[0]!.content).toBe("A\nb\nC\n");
    expect(backend.snapshots.filter((snapshot) => snapshot.kind === "manual")).toStrictEqual([]);
  });

  it("keeps the received version as a snapshot where the two overlap, and the text typed here in the note", async () => {
    const { app } = await afterRun("a\nmine\nc\n", "a\ntheirs\nc\n");
    const kept = backend.snapshots.filter((snapshot) => snapshot.kind === "manual");
    expect(kept.map((snapshot) => snapshot.content)).toStrictEqual(["a\ntheirs\nc\n"]);
    expect(app.workspace.openNote.value!.content).toBe("a\nmine\nc\n");
    expect(backend.notes()[0]!.content).toBe("a\nmine\nc\n");
  });
});

describe("a save while a sync run holds the vault", () => {
  function heldWorkspace() {
    let busy = false;
    let settle: () => void = () => {};
    const workspace = createNoteWorkspace(expandState(() => false), {
      selected: () => {},
      sync: { busy: () => busy, whenSettled: () => new Promise((done) => (settle = done)) },
    });
    return {
      workspace,
      setBusy: (now: boolean) => (busy = now),
      settle: () => settle(),
    };
  }

  async function typed(held: ReturnType<typeof heldWorkspace>, text: string) {
    await held.workspace.reloadAll();
    await held.workspace.selectNote(held.workspace.notes.value[0]!.id);
    held.workspace.openNote.value!.content = text;
  }

  it("waits for the run's end while it runs, showing the note as not yet saved, and then stores it", async () => {
    const held = heldWorkspace();
    await typed(held, "typed during the run");
    held.setBusy(true);
    const saving = held.workspace.saveOpenNote();
    await flushPromises();
    expect([held.workspace.saveWaiting.value, backend.notes()[0]!.content]).toStrictEqual([true, base]);
    held.setBusy(false);
    held.settle();
    await saving;
    expect([held.workspace.saveWaiting.value, backend.notes()[0]!.content]).toStrictEqual([false, "typed during the run"]);
  });

  it("keeps a write the backend refused for a run and writes it when the run has ended", async () => {
    const held = heldWorkspace();
    await typed(held, "typed as the run began");
    backend.failNext.set("update_note", "A sync is running — it will finish in a moment");
    const saving = held.workspace.saveOpenNote();
    await flushPromises();
    expect([held.workspace.saveWaiting.value, backend.notes()[0]!.content]).toStrictEqual([true, base]);
    held.settle();
    await saving;
    expect([held.workspace.saveWaiting.value, backend.notes()[0]!.content]).toStrictEqual([false, "typed as the run began"]);
  });
});
