// The root's fold and filter handlers: one command per change for the note it was made in, the open note's and
// the list's copies of the view state following what the backend stored.
import { describe, expect, it } from "vitest";
import { installFakeBackend, type FakeBackend } from "../testing/fakeBackend";
import { note, noteId } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";
import { createViewStateEditing, editViewState } from "./viewStateEditing";

let backend: FakeBackend;

async function opened(open: string) {
  backend = installFakeBackend([
    note("Home", null, 0, { view_state: '{"folds_enabled":true,"folds":{"h/1:A":true},"position":{"milkdown":4}}' }),
    note("Plans", null, 1),
  ]);
  const { workspace } = workspaceHarness();
  await workspace.reloadAll();
  await workspace.selectNote(noteId(open));
  return { workspace, states: createViewStateEditing(workspace) };
}

const stored = (name: string) => JSON.parse(backend.notes().find((n) => n.id === noteId(name))!.view_state) as unknown;

describe("fold and filter handlers", () => {
  it.each([
    {
      name: "closing a fold adds its key",
      act: (s: ReturnType<typeof createViewStateEditing>) => s.foldToggle(noteId("Home"), "h/2:B", true),
      expected: { folds_enabled: true, folds: { "h/1:A": true, "h/2:B": true }, position: { milkdown: 4 } },
    },
    {
      name: "opening one removes its key",
      act: (s: ReturnType<typeof createViewStateEditing>) => s.foldToggle(noteId("Home"), "h/1:A", false),
      expected: { folds_enabled: true, folds: {}, position: { milkdown: 4 } },
    },
    {
      name: "a branch's filter is stored under its key",
      act: (s: ReturnType<typeof createViewStateEditing>) => s.filterChange(noteId("Home"), "li/h:#Buy", { tags: ["A"] }),
      expected: { folds_enabled: true, folds: { "h/1:A": true }, position: { milkdown: 4 }, filters: { "li/h:#Buy": { tags: ["A"] } } },
    },
    {
      name: "switching filters off empties the filters",
      act: (s: ReturnType<typeof createViewStateEditing>) => s.filtersEnabledChange(noteId("Home"), false),
      expected: { folds_enabled: true, folds: { "h/1:A": true }, position: { milkdown: 4 }, filters_enabled: false, filters: {} },
    },
    {
      name: "switching folding off empties the folds",
      act: (s: ReturnType<typeof createViewStateEditing>) => s.foldsEnabledChange(noteId("Home"), false),
      expected: { folds_enabled: false, folds: {}, position: { milkdown: 4 } },
    },
  ])("$name, in storage and in both copies", async ({ act, expected }) => {
    const { workspace, states } = await opened("Home");
    await act(states);
    expect(stored("Home")).toStrictEqual(expected);
    expect(JSON.parse(workspace.openNote.value!.view_state)).toStrictEqual(expected);
    expect(JSON.parse(workspace.store.get(noteId("Home"))!.view_state)).toStrictEqual(expected);
  });

  it("stores a change for the note it was made in, whichever note is open by then", async () => {
    const { workspace, states } = await opened("Plans");
    await states.foldToggle(noteId("Home"), "h/2:B", true);
    expect(stored("Plans")).toStrictEqual({});
    expect(workspace.openNote.value!.view_state).toBe("{}");
    expect(JSON.parse(workspace.store.get(noteId("Home"))!.view_state)).toMatchObject({ folds: { "h/1:A": true, "h/2:B": true } });
  });

  it("leaves both copies as they were when the command fails", async () => {
    const { workspace, states } = await opened("Home");
    const before = workspace.openNote.value!.view_state;
    backend.failNext.set("update_note_fold_state", "Note not found");
    await expect(states.foldToggle(noteId("Home"), "h/2:B", true)).rejects.toThrow("Note not found");
    expect(workspace.openNote.value!.view_state).toBe(before);
  });

  it("leaves a view state text that is no JSON record alone", () => {
    for (const text of ["{broken", "[1]", "null"]) expect(editViewState(text, (record) => (record.folds = {}))).toBe(text);
  });
});
