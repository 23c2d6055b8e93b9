import { describe, expect, it } from "vitest";
import { note, noteId } from "../../../testing/notes";
import { matchesSearch, pickerLists } from "./relPickerRows";

// Two trees and a note whose parent is gone:
//   Home ─ Kids ─ Grandkid      Work ─ Plans
//        ├ Me   ─ Mine            Orphan (its parent is not in the list)
//        └ Aunt ─ Cousin
const notes = [
  note("Work", null, 1),
  note("Home", null, 0),
  note("Plans", "Work", 0),
  note("Kids", "Home", 0),
  note("Me", "Home", 1),
  note("Aunt", "Home", 2),
  note("Mine", "Me", 0),
  note("Grandkid", "Kids", 0),
  note("Cousin", "Aunt", 0),
  note("Orphan", "Gone", 0),
];
const titles = (rows: { title: string }[]) => rows.map((row) => row.title);

describe("the note picker's rows", () => {
  it.each([
    // Own tree: descendants, siblings, ancestors nearest first, then the rest of the same tree.
    ["Me", ["Mine", "Kids", "Aunt", "Home", "Grandkid", "Cousin"], ["Work", "Plans", "Orphan"]],
    ["Grandkid", ["Kids", "Home", "Me", "Mine", "Aunt", "Cousin"], ["Work", "Plans", "Orphan"]],
    // A root's fellow roots are other trees.
    ["Work", ["Plans"], ["Home", "Kids", "Grandkid", "Me", "Mine", "Aunt", "Cousin", "Orphan"]],
    // No current note: nothing is its own tree, every note in tree order is outside.
    [null, [], ["Work", "Plans", "Home", "Kids", "Grandkid", "Me", "Mine", "Aunt", "Cousin", "Orphan"]],
  ])("split the notes around %s", (current, own, outside) => {
    const lists = pickerLists(notes, current === null ? null : noteId(current));
    expect([titles(lists.own), titles(lists.outside)]).toStrictEqual([own, outside]);
  });

  it("give each row its history id and its ancestors' titles, root first", () => {
    const row = pickerLists(notes, null).outside.find((r) => r.title === "Grandkid")!;
    expect(row).toStrictEqual({ noteId: noteId("Grandkid"), historyId: noteId("Grandkid"), title: "Grandkid", breadcrumb: ["Home", "Kids"] });
  });

  it.each([
    ["", true],
    ["  GRAND ", true],
    ["kids", true], // a title of the breadcrumb
    ["work", false],
  ])("match the search %j by title or breadcrumb, any case", (query, matched) => {
    const row = pickerLists(notes, null).outside.find((r) => r.title === "Grandkid")!;
    expect(matchesSearch(row, query)).toBe(matched);
  });

  it("end at a parent loop instead of walking it for ever", () => {
    const looped = [note("A", "B", 0), note("B", "A", 0), note("C", null, 0)];
    expect(titles(pickerLists(looped, null).outside)).toStrictEqual(["C"]);
  });
});
