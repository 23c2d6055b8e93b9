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

  it("keeps the received version as a conflict snapshot where the two overlap, and the text typed here in the note", async () => {
    const { app } = await afterRun("a\nmine\nc\n", "a\ntheirs\nc\n");
    const kept = backend.snapshots.filter((snapshot) => snapshot.kind !== "auto");
    expect(kept.map((snapshot) => [snapshot.kind, snapshot.content])).toStrictEqual([["conflict", "a\ntheirs\nc\n"]]);
    const keep = backend.calls.find((call) => call.name === "sync_keep_conflict");
    expect(keep?.args).toMatchObject({ title: "Inbox", content: "a\nmine\nc\n" });
    expect(app.workspace.openNote.value!.content).toBe("a\nmine\nc\n");
    expect(backend.notes()[0]!.content).toBe("a\nmine\nc\n");
  });
});

/** An editor that holds its own text, as the shown one does, and hands it over on a flush. */
function livingEditor() {
  const editor = { text: "", taken: [] as string[], app: null as ReturnType<typeof workspaceHarness> | null };
  const hooks = {
    flushEditor: () => {
      const open = editor.app?.workspace.openNote.value;
      if (open && editor.text !== open.content) open.content = editor.text;
    },
    replaceEditorText: (content: string) => {
      editor.taken.push(content);
      editor.text = content;
      return true;
    },
  };
  return { editor, hooks };
}

describe("a sync run that changed the note open in an editor", () => {
  async function openInEditor() {
    const { editor, hooks } = livingEditor();
    let conflictReads = 0;
    const app = workspaceHarness({}, hooks, async () => void (conflictReads += 1));
    editor.app = app;
    await app.flows.startUp();
    await app.workspace.selectNote(app.workspace.notes.value[0]!.id);
    editor.text = app.workspace.openNote.value!.content;
    return { app, editor, conflictReads: () => conflictReads };
  }

  it("gives the editor the merged text in place, and takes the keys typed during the reload into it", async () => {
    const { app, editor } = await openInEditor();
    editor.text = "A\nb\nc\n";
    backend.notes()[0]!.content = "a\nb\nC\n";
    const restores = app.workspace.restoreVersion.value;
    const reload = app.flows.reloadAfterSync();
    // Typed while the lists are read again: the editor still holds it.
    editor.text = "Ax\nb\nc\n";
    await reload;
    await flushPromises();
    expect(editor.taken).toStrictEqual(["Ax\nb\nC\n"]);
    expect(app.workspace.restoreVersion.value).toBe(restores);
    expect(backend.notes()[0]!.content).toBe("Ax\nb\nC\n");
  });

  it("leaves the editor alone when the merge is what it holds", async () => {
    const { app, editor } = await openInEditor();
    editor.text = "a\nb\nC\n";
    backend.notes()[0]!.content = "a\nb\nC\n";
    await app.flows.reloadAfterSync();
    expect([editor.taken, app.workspace.openNote.value!.content]).toStrictEqual([[], "a\nb\nC\n"]);
  });

  it("keeps the received version as a plain snapshot when the backend cannot keep it as a conflict", async () => {
    const { app, editor } = await openInEditor();
    vi.spyOn(console, "error").mockImplementation(() => {});
    backend.failNext.set("sync_keep_conflict", "No paired device's version of this note came in");
    editor.text = "a\nmine\nc\n";
    backend.notes()[0]!.content = "a\ntheirs\nc\n";
    await app.flows.reloadAfterSync();
    await flushPromises();
    const kept = backend.snapshots.filter((snapshot) => snapshot.kind !== "auto");
    expect(kept.map((snapshot) => [snapshot.kind, snapshot.content])).toStrictEqual([["manual", "a\ntheirs\nc\n"]]);
    expect(backend.notes()[0]!.content).toBe("a\nmine\nc\n");
  });

  it("reads the conflict set again after the lists, and again once it kept a conflict", async () => {
    const clean = await openInEditor();
    backend.notes()[0]!.content = "a\nb\nC\n";
    await clean.app.flows.reloadAfterSync();
    expect(clean.conflictReads()).toBe(1);
    const raced = await openInEditor();
    raced.editor.text = "a\nmine\nc\n";
    backend.notes()[0]!.content = "a\ntheirs\nc\n";
    await raced.app.flows.reloadAfterSync();
    expect(raced.conflictReads()).toBe(2);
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
