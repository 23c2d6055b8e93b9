import { describe, expect, it } from "vitest";
import type { Note } from "../api/commands/notes";
import { note, noteId } from "../testing/notes";
import { afterCreate, afterDelete, afterMove, type ListUpdate } from "./listUpdates";
import { buildNoteTree } from "../testing/noteTree";
import { createNoteStore, type NoteStore } from "./noteStore";

// P with children K (and K's child G) and L; R and S at the root, S with a history of another id;
// O under a parent not listed.
const start = [
  note("P", null, 0),
  note("K", "P", 0),
  note("G", "K", 0),
  note("L", "P", 1),
  note("R", null, 1),
  note("S", null, 2, { history_id: noteId("H") }),
  note("O", "Z", 0),
];

const byOrder = (a: Note, b: Note) => a.sort_order - b.sort_order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
const edited = (name: string, fields: Partial<Note>) => (list: Note[]) =>
  list.map((entry) => (entry.id === noteId(name) ? { ...entry, ...fields } : entry));

// The stamped notes as the backend would read them back: from its own answer.
function apply(store: NoteStore, update: ListUpdate, answer: Note[]): void {
  const read = new Map(answer.filter((entry) => update.stamped.includes(entry.id)).map((entry) => [entry.id, entry]));
  store.remove(update.remove);
  store.put([...update.put.filter((entry) => !read.has(entry.id)), ...read.values()]);
}

const cases: { name: string; backend: (list: Note[]) => Note[]; change: (store: NoteStore, answer: Note[]) => void }[] = [
  {
    name: "an edit of a text",
    backend: edited("G", { content: "new words", updated_at: "2024-03-02T10:00:00Z" }),
    change: (store) => store.patch(noteId("G"), { content: "new words", updated_at: "2024-03-02T10:00:00Z" }),
  },
  {
    name: "a rename of a parent",
    backend: edited("P", { title: "Projects" }),
    change: (store) => store.patch(noteId("P"), { title: "Projects" }),
  },
  {
    name: "a note created under K",
    backend: (list) => [...list, note("N", "K", 1)],
    change: (store, answer) => apply(store, afterCreate(noteId("N")), answer),
  },
  {
    name: "a branch moved above R",
    backend: (list) =>
      list.map((entry) =>
        entry.id === noteId("K")
          ? { ...entry, parent_id: null, sort_order: 1 }
          : entry.parent_id === null && entry.sort_order >= 1
            ? { ...entry, sort_order: entry.sort_order + 1 }
            : entry,
      ),
    change: (store, answer) => apply(store, afterMove(store, noteId("K"), { newParentId: null, newSortOrder: 1 }, false), answer),
  },
  {
    name: "a note moved as a leaf into S, its child handed to P",
    backend: (list) =>
      list.map((entry) =>
        entry.id === noteId("K")
          ? { ...entry, parent_id: noteId("S"), sort_order: 0, updated_at: "2024-03-05T10:00:00Z" }
          : entry.id === noteId("G")
            ? { ...entry, parent_id: noteId("P"), updated_at: "2024-03-05T10:00:00Z" }
            : entry,
      ),
    change: (store, answer) => apply(store, afterMove(store, noteId("K"), { newParentId: noteId("S"), newSortOrder: 0 }, true), answer),
  },
  {
    name: "a delete that hands the children over",
    backend: (list) =>
      list.filter((entry) => entry.id !== noteId("P")).map((entry) => (entry.parent_id === noteId("P") ? { ...entry, parent_id: null } : entry)),
    change: (store, answer) => apply(store, afterDelete(store, noteId("P"), false), answer),
  },
  {
    name: "a delete of the last child, which leaves its parent a leaf",
    backend: (list) => list.filter((entry) => entry.id !== noteId("G")),
    change: (store, answer) => apply(store, afterDelete(store, noteId("G"), false), answer),
  },
  {
    name: "a note created with the id an orphan names as its parent",
    backend: (list) => [...list, note("Z", null, 3)],
    change: (store, answer) => apply(store, afterCreate(noteId("Z")), answer),
  },
  {
    name: "a delete of a branch",
    backend: (list) => list.filter((entry) => ![noteId("K"), noteId("G")].includes(entry.id)),
    change: (store, answer) => apply(store, afterDelete(store, noteId("K"), true), answer),
  },
  {
    name: "a reload after a sync that changed, added and removed notes",
    backend: (list) => [...edited("R", { title: "Read" })(list).filter((entry) => entry.id !== noteId("L")), note("Z", null, 3)],
    change: (store, answer) => store.load(answer),
  },
];

describe("the note store", () => {
  it.each(cases)("after $name holds the list and the tree a rebuild from the backend's answer makes", ({ backend, change }) => {
    const store = createNoteStore();
    store.load(start);
    const answer = backend(start).sort(byOrder);
    const listedBefore = store.listed.value;
    change(store, answer);
    expect(store.notes.value).toStrictEqual(answer);
    // Readers that keep a reading per list see a new list after every kind of change.
    expect(store.listed.value).not.toBe(listedBefore);
    expect(store.listed.value).toStrictEqual(answer);
    expect(store.roots.value).toStrictEqual(buildNoteTree(answer));
    expect([...store.parents.value].sort()).toStrictEqual([...new Set(answer.flatMap((entry) => entry.parent_id ?? []))].sort());
    for (const entry of answer) {
      expect(store.get(entry.id)).toStrictEqual(entry);
      expect(store.byHistoryId(entry.history_id)).toStrictEqual(entry);
    }
  });

  it("replaces an edited entry in place, and changes the parent set only when a structure does", () => {
    const store = createNoteStore();
    store.load(start);
    const list = store.notes.value;
    const parents = store.parents.value;
    const untouched = store.roots.value.find((node) => node.note.id === noteId("R"));
    store.patch(noteId("L"), { title: "Later" });
    expect(store.notes.value).toBe(list);
    expect(store.parents.value).toBe(parents);
    expect(store.roots.value.find((node) => node.note.id === noteId("R"))).toBe(untouched);
    expect(store.ancestorIds(noteId("G"))).toStrictEqual([noteId("K"), noteId("P")]);
    store.remove([noteId("G")]);
    expect(store.parents.value.has(noteId("K"))).toBe(false);
  });
});
