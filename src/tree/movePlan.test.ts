import { describe, expect, it } from "vitest";
import type { Note } from "../api/commands/notes";
import { nameOf, note, noteId } from "../testing/notes";
import { afterDelete, afterMove, type ListUpdate } from "../notes/listUpdates";
import { createNoteStore } from "../notes/noteStore";
import { planMove, type DropPosition } from "./movePlan";

// Children are listed in the backend's order, each as "name:sort".
function childrenOf(notes: readonly Note[], parent: string | null): string[] {
  const parentId = parent === null ? null : noteId(parent);
  return notes.filter((n) => n.parent_id === parentId).map((n) => `${nameOf(n.id)}:${n.sort_order}`);
}

function storeOf(notes: readonly Note[]) {
  const store = createNoteStore();
  store.load(notes);
  return store;
}

// The list after the update, each stamped note read back as it was put.
function applied(store: ReturnType<typeof createNoteStore>, update: ListUpdate): Note[] {
  store.remove(update.remove);
  store.put(update.put);
  return store.notes.value;
}

// Roots A, B, C at 0, 1, 2; X at the root after them with a child Y; B has a child B1.
const siblings = [
  note("A", null, 0),
  note("B", null, 1),
  note("C", null, 2),
  note("X", null, 3),
  note("Y", "X", 0),
  note("B1", "B", 0),
];

function drop(notes: Note[], moving: string, target: string | null, position: DropPosition, asLeaf = false) {
  const plan = planMove(storeOf(notes), noteId(moving), target === null ? null : noteId(target), position);
  return plan === null ? null : { plan, notes: applied(storeOf(notes), afterMove(storeOf(notes), noteId(moving), plan, asLeaf)) };
}

describe("planMove and afterMove", () => {
  it("number and renumber as the backend does, in the order the list then shows", () => {
    const cases: { drop: [string, string | null, DropPosition]; parent: string | null; sort: number; after: string[] }[] =
      [
        // Above B sends B's number: B and everything after it move up by one.
        { drop: ["X", "B", "above"], parent: null, sort: 1, after: ["A:0", "X:1", "B:2", "C:3"] },
        // Below the last sends one past it and shifts nothing.
        { drop: ["X", "C", "below"], parent: null, sort: 3, after: ["A:0", "B:1", "C:2", "X:3"] },
        // A above C (same parent) sends 2: C moves up, gaps stay.
        { drop: ["A", "C", "above"], parent: null, sort: 2, after: ["B:1", "A:2", "C:3", "X:4"] },
        // Into a note: one past its largest child.
        { drop: ["X", "B", "child"], parent: "B", sort: 1, after: ["A:0", "B:1", "C:2"] },
        // The empty part of the list: the last root, the moving note itself left out of the count.
        { drop: ["B1", null, "root"], parent: null, sort: 4, after: ["A:0", "B:1", "C:2", "X:3", "B1:4"] },
        { drop: ["X", null, "root"], parent: null, sort: 3, after: ["A:0", "B:1", "C:2", "X:3"] },
      ];
    for (const c of cases) {
      const moved = drop(siblings, ...c.drop)!;
      expect(moved.plan, c.drop.join(" ")).toStrictEqual({
        newParentId: c.parent === null ? null : noteId(c.parent),
        newSortOrder: c.sort,
      });
      expect(childrenOf(moved.notes, null), c.drop.join(" ")).toStrictEqual(c.after);
    }
    expect(childrenOf(drop(siblings, "X", "B", "child")!.notes, "B")).toStrictEqual(["B1:0", "X:1"]);
  });

  it("puts a note dropped above the second of two siblings with one number before both", () => {
    // P sorts before Q by id; both hold 1.
    const tied = [note("P", null, 1), note("Q", null, 1), note("X", null, 5)];
    expect(childrenOf(drop(tied, "X", "Q", "above")!.notes, null)).toStrictEqual(["X:1", "P:2", "Q:2"]);
  });

  it("refuses a drop on the note itself, into its own branch, or on a note the list lacks", () => {
    const deep = [...siblings, note("Z", "Y", 0)];
    for (const [moving, target, position] of [
      ["X", "X", "child"],
      ["X", "Y", "above"],
      ["X", "Z", "child"],
      ["X", "gone", "below"],
    ] as const) {
      expect(drop(deep, moving, target, position), `${moving} ${position} ${target}`).toBeNull();
      expect(drop(deep, moving, target, position, true), `${moving} ${position} ${target} as leaf`).toBeNull();
    }
  });

  it("leaves the children with the old parent as a leaf and takes them along as a branch", () => {
    const asLeaf = drop(siblings, "B", "C", "child", true)!.notes;
    expect(childrenOf(asLeaf, null)).toStrictEqual(["A:0", "B1:0", "C:2", "X:3"]);
    expect(childrenOf(asLeaf, "C")).toStrictEqual(["B:0"]);
    const asBranch = drop(siblings, "B", "C", "child")!.notes;
    expect(childrenOf(asBranch, "B")).toStrictEqual(["B1:0"]);
    // Handed-over children count as siblings when the note stays under its former parent.
    expect(childrenOf(drop(siblings, "B", "A", "above", true)!.notes, null)).toStrictEqual([
      "B:0",
      "A:1",
      "B1:1",
      "C:3",
      "X:4",
    ]);
  });

  it("names the notes whose update time the backend sets, to read them back", () => {
    const asLeaf = afterMove(storeOf(siblings), noteId("B"), { newParentId: null, newSortOrder: 9 }, true);
    expect(asLeaf.stamped.map(nameOf)).toStrictEqual(["B", "B1"]);
    expect(afterMove(storeOf(siblings), noteId("B"), { newParentId: null, newSortOrder: 0 }, false).stamped.map(nameOf)).toStrictEqual(
      ["B"],
    );
  });
});

describe("afterDelete", () => {
  it("hands the children to the note's parent, or takes the whole branch", () => {
    const tree = [note("R", null, 0), note("N", "R", 0), note("K1", "N", 0), note("K2", "N", 1), note("G", "K1", 0)];
    const single = afterDelete(storeOf(tree), noteId("N"), false);
    expect(childrenOf(applied(storeOf(tree), single), "R")).toStrictEqual(["K1:0", "K2:1"]);
    expect(single.stamped.map(nameOf)).toStrictEqual(["K1", "K2"]);
    const branch = afterDelete(storeOf(tree), noteId("N"), true);
    expect(applied(storeOf(tree), branch).map((n) => nameOf(n.id))).toStrictEqual(["R"]);
    expect(branch.stamped).toStrictEqual([]);
  });
});
