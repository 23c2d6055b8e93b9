import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushPromises } from "@vue/test-utils";
import { backendApi } from "../api/backendApi";
import { toasts } from "../api/toasts";
import { answerConfirm, pendingConfirm } from "../popups/confirmStore";
import { installFakeBackend, type FakeBackend } from "../testing/fakeBackend";
import { note, noteId } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";

let backend: FakeBackend;

// A root P with children N (which has K1 and K2) and S; another root R.
const family = () => [
  note("P", null, 0),
  note("N", "P", 0),
  note("K1", "N", 0),
  note("K2", "N", 1),
  note("S", "P", 1),
  note("R", null, 1),
];

async function started(settings = {}) {
  const app = workspaceHarness(settings);
  await app.flows.startUp();
  return app;
}

beforeEach(() => {
  localStorage.clear();
  backend = installFakeBackend(family());
});
afterEach(() => {
  answerConfirm(false);
  vi.restoreAllMocks();
});

describe("deleting a note", () => {
  it("offers the sub-notes with a checkbox that starts as the mode says, and selects the parent after", async () => {
    const cases = [
      { mode: "leaf", target: "N", option: "Also delete its 2 sub-notes", ticked: false, left: ["P", "K1", "K2", "S", "R"] },
      { mode: "branch", target: "N", option: "Also delete its 2 sub-notes", ticked: true, left: ["P", "S", "R"] },
      { mode: "branch", target: "P", option: "Also delete its 4 sub-notes", ticked: true, left: ["R"] },
      { mode: "leaf", target: "S", option: undefined, ticked: undefined, left: ["P", "N", "K1", "K2", "R"] },
    ] as const;
    for (const c of cases) {
      backend = installFakeBackend(family());
      const app = await started({ treeActionMode: c.mode });
      await app.workspace.selectNote(noteId(c.target));
      const deleting = app.tree.deleteNote(noteId(c.target));
      await flushPromises();
      expect(pendingConfirm.value?.message, c.target).toBe(
        `Delete "${c.target}"? Its latest state will remain recoverable from Settings → Deleted notes.`,
      );
      expect([pendingConfirm.value?.optionLabel, pendingConfirm.value?.optionDefault], JSON.stringify(c)).toStrictEqual([
        c.option,
        c.ticked,
      ]);
      // The answer keeps the checkbox as it started.
      answerConfirm(true, c.ticked ?? false);
      await deleting;
      const titles = app.workspace.notes.value.map((n) => n.title);
      expect(new Set(titles), JSON.stringify(c)).toStrictEqual(new Set(c.left));
      // The page's list is what the backend lists.
      expect(app.workspace.notes.value, JSON.stringify(c)).toStrictEqual(backend.notes());
      const parent = c.target === "P" ? null : noteId("P");
      expect([app.workspace.selectedId.value, app.workspace.openNote.value?.id ?? null], JSON.stringify(c)).toStrictEqual([
        parent,
        parent,
      ]);
    }
  });

  it("saves the open note before its ancestor goes with the whole branch, then sweeps its blobs", async () => {
    const app = await started();
    await app.workspace.selectNote(noteId("K1"));
    app.workspace.openNote.value!.content = "typed before the delete";
    const deleting = app.tree.deleteNote(noteId("N"));
    await flushPromises();
    answerConfirm(true, true);
    await deleting;
    const names = backend.calls.map((call) => call.name);
    expect(names.indexOf("update_note")).toBeLessThan(names.indexOf("delete_note_subtree"));
    expect(names.indexOf("gc_note_blobs")).toBeGreaterThan(names.indexOf("delete_note_subtree"));
    expect(app.workspace.selectedId.value).toBe(noteId("P"));
  });

  it("changes nothing when cancelled, and says so and reloads when the backend refuses", async () => {
    const app = await started();
    const cancelled = app.tree.deleteNote(noteId("S"));
    await flushPromises();
    answerConfirm(false);
    await cancelled;
    expect(backend.calls.some((call) => call.name === "delete_note")).toBe(false);
    vi.spyOn(console, "error").mockImplementation(() => {});
    backend.failNext.set("delete_note", "Note not found");
    const refused = app.tree.deleteNote(noteId("S"));
    await flushPromises();
    answerConfirm(true);
    await refused;
    expect(toasts.at(-1)).toMatchObject({ context: "Could not delete that note", message: "Note not found" });
    expect(backend.calls.at(-1)!.name).toBe("get_all_notes");
  });

  it("answers whether the note went, so that the deleted-notes list can follow", async () => {
    const app = await started();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const answers: boolean[] = [];
    for (const [answer, refusal] of [[false, null], [true, "Note not found"], [true, null]] as const) {
      if (refusal) backend.failNext.set("delete_note", refusal);
      const deleting = app.tree.deleteNote(noteId("S"));
      await flushPromises();
      answerConfirm(answer);
      answers.push(await deleting);
    }
    expect(answers).toStrictEqual([false, false, true]);
    expect(await app.tree.deleteNote(noteId("S"))).toBe(false);
  });
});

describe("creating and moving notes", () => {
  it("names an empty title Untitled, selects the new note and opens a sub-note's parent", async () => {
    const app = await started();
    await app.tree.createRoot("   ");
    const created = app.workspace.notes.value.find((n) => n.title === "Untitled")!;
    expect([created.parent_id, created.sort_order, app.workspace.selectedId.value]).toStrictEqual([null, 2, created.id]);
    await app.workspace.selectNote(noteId("R"));
    await app.tree.createSub(" Idea ");
    const sub = app.workspace.notes.value.find((n) => n.title === "Idea")!;
    expect([sub.parent_id, app.expand.isExpanded(noteId("R")), app.workspace.selectedId.value]).toStrictEqual([
      noteId("R"),
      true,
      sub.id,
    ]);
    const created_with = backend.calls.filter((call) => call.name === "create_note").map((call) => call.args);
    expect(created_with[0]).toStrictEqual({ title: "Untitled", parentId: null, autoCheckpointEnabled: true });
    expect(app.workspace.notes.value).toStrictEqual(backend.notes());
  });

  it("keeps the note picked while a new one is being made", async () => {
    const app = await started();
    await app.workspace.selectNote(noteId("P"));
    const make = backendApi.createNote.bind(backendApi);
    let answer = () => {};
    vi.spyOn(backendApi, "createNote").mockImplementation(
      (...args) => new Promise((resolve) => (answer = () => resolve(make(...args)))),
    );
    const creating = app.tree.createRoot("Idea");
    await flushPromises();
    const picking = app.workspace.selectNote(noteId("R"));
    answer();
    await Promise.all([creating, picking]);
    expect([app.workspace.selectedId.value, app.workspace.openNote.value?.id]).toStrictEqual([noteId("R"), noteId("R")]);
    expect(app.workspace.notes.value.some((n) => n.title === "Idea")).toBe(true);
  });

  it("keeps the list as the backend lists it through moves in both modes, and opens the new parent", async () => {
    const moves = [
      { mode: "leaf", noteId: "N", targetId: "R", position: "child" },
      { mode: "branch", noteId: "P", targetId: "R", position: "below" },
      { mode: "leaf", noteId: "K2", targetId: null, position: "root" },
      { mode: "branch", noteId: "S", targetId: "K1", position: "above" },
    ] as const;
    const app = await started();
    for (const move of moves) {
      app.settings.treeActionMode = move.mode;
      await app.tree.moveNote({
        noteId: noteId(move.noteId),
        targetId: move.targetId === null ? null : noteId(move.targetId),
        position: move.position,
      });
      expect(app.workspace.notes.value, JSON.stringify(move)).toStrictEqual(backend.notes());
    }
    expect(app.expand.isExpanded(noteId("R"))).toBe(true);
    // A drop into its own branch sends nothing.
    const before = backend.calls.length;
    await app.tree.moveNote({ noteId: noteId("K1"), targetId: noteId("K1"), position: "child" });
    expect(backend.calls.length).toBe(before);
  });

  it("extracts a piece of the open note as its sub-note, titled by its first line", async () => {
    const app = await started();
    await app.workspace.selectNote(noteId("R"));
    await app.tree.extractSubnote("\n## Next steps\n- call\n");
    const extracted = app.workspace.notes.value.find((n) => n.parent_id === noteId("R"))!;
    expect([extracted.title, extracted.content]).toStrictEqual(["Next steps", "\n## Next steps\n- call\n"]);
    expect([app.workspace.selectedId.value, app.expand.isExpanded(noteId("R"))]).toStrictEqual([noteId("R"), true]);
  });
});

describe("colour pop-overs", () => {
  it("set, inherit and block a leaf colour, each closing the pop-over", async () => {
    const app = await started();
    for (const [act, stored] of [
      [() => app.tree.pickLeafColor("#a6e3a1"), "#a6e3a1"],
      [() => app.tree.blockLeafColor(), ""],
      [() => app.tree.inheritLeafColor(), null],
    ] as const) {
      app.tree.openLeafColor({ noteId: noteId("S"), x: 10, y: 20 });
      expect(app.tree.leafColor).toMatchObject({ active: true, anchorRect: { left: 10, top: 20, right: 10, bottom: 20 } });
      await act();
      expect([app.tree.leafColor.active, app.workspace.notes.value.find((n) => n.id === noteId("S"))!.leaf_color]).toStrictEqual([
        false,
        stored,
      ]);
    }
  });

  it("keeps the note-colour pop-over open showing each change, in the list and the open note", async () => {
    const app = await started();
    await app.workspace.selectNote(noteId("S"));
    app.tree.openNoteColor({ noteId: noteId("S"), x: 0, y: 0 });
    await app.tree.pickNoteColor("#f38ba8");
    await app.tree.setNoteColorTreatment("border");
    expect(app.tree.noteColor).toMatchObject({ active: true, currentColor: "#f38ba8", currentTreatment: "border" });
    await app.tree.pickNoNoteColor();
    expect(backend.calls.filter((call) => call.name === "update_note_color").map((call) => call.args)).toStrictEqual([
      { noteId: noteId("S"), color: "#f38ba8", treatment: null },
      { noteId: noteId("S"), color: "#f38ba8", treatment: "border" },
      { noteId: noteId("S"), color: null, treatment: "border" },
    ]);
    expect([app.workspace.openNote.value!.note_color, app.workspace.openNote.value!.note_color_treatment]).toStrictEqual([
      null,
      "border",
    ]);
  });
});
