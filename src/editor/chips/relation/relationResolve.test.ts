import { describe, expect, it } from "vitest";
import { nameOf, note, noteId } from "../../../testing/notes";
import { relPickerLists, resolveRelation } from "./relationResolve";

const target = note("Plans", "Work", 1, {
  title: "Q[1] | Plans",
  content: "# Intro\n\n- [ ] **Buy** milk\n\n```\n## In code\n```\n\n## Budget   2025\n",
});
const notes = [note("Work", null, 0), target];
const rel = (title: string, heading = "", id = target.history_id) => ({ id, title, heading });

describe("a relation checked against the notes", () => {
  it("is ok, drifted or missing, the titles compared as they are written", () => {
    const cases: [string, ReturnType<typeof rel>, string, boolean][] = [
      // Both sides cleaned: the stored "Q(1) / Plans" and the live "Q[1] | Plans" agree.
      ["cleaned titles agree", rel("Q(1) / Plans"), "ok", false],
      ["renamed target", rel("Old plans"), "drifted", false],
      ["section present, white space as the heading list reads it", rel("Q(1) / Plans", "Budget 2025"), "ok", false],
      ["a heading inside a fence counts", rel("Q(1) / Plans", "In code"), "ok", false],
      ["section renamed: status stays ok", rel("Q(1) / Plans", "Costs"), "ok", true],
      ["unknown identity", rel("Q(1) / Plans", "Intro", "f".repeat(32)), "missing", false],
      ["empty brackets", rel("", "", ""), "missing", false],
    ];
    for (const [name, chip, status, headingMissing] of cases) {
      const resolution = resolveRelation(chip, notes);
      expect([resolution.status, resolution.headingMissing], name).toEqual([status, headingMissing]);
    }
  });

  it("gives the live title cleaned, where the target lives and its first lines stripped", () => {
    expect(resolveRelation(rel("Old"), notes)).toEqual({
      status: "drifted",
      noteId: target.id,
      liveTitle: "Q(1) / Plans",
      breadcrumb: ["Work"],
      previewLines: ["Intro", "Buy milk", "In code", "Budget   2025"],
      headingMissing: false,
    });
    expect(resolveRelation(rel("Old", "", "0".repeat(32)), notes)).toMatchObject({ noteId: null, liveTitle: null, breadcrumb: [] });
  });
});

describe("the relation picker's lists", () => {
  // Root ─┬─ Parent ─┬─ Me ── Child ── Grandchild
  //       │          ├─ Sibling
  //       │          └─ Sibling2
  //       └─ Uncle ── Cousin
  // Other (a second root);  Loop1 ⇄ Loop2 (each other's parent).
  const tree = [
    note("Root", null, 0),
    note("Other", null, 1),
    note("Parent", "Root", 0),
    note("Uncle", "Root", 1),
    note("Sibling", "Parent", 0),
    note("Me", "Parent", 1),
    note("Sibling2", "Parent", 2),
    note("Child", "Me", 0),
    note("Grandchild", "Child", 0),
    note("Cousin", "Uncle", 0),
    note("Loop1", "Loop2", 0),
    note("Loop2", "Loop1", 0),
  ];
  const names = (rows: { noteId: string }[]) => rows.map((row) => nameOf(row.noteId));

  it("put descendants, siblings, ancestors nearest first and then the rest of the own tree", () => {
    const lists = relPickerLists(tree, noteId("Me"));
    expect(names(lists.own)).toEqual(["Child", "Grandchild", "Sibling", "Sibling2", "Parent", "Root", "Uncle", "Cousin"]);
    expect(names(lists.outside)).toEqual(["Other", "Loop1", "Loop2"]);
    expect(lists.own[1]!.breadcrumb).toEqual(["Root", "Parent", "Me", "Child"]);
  });

  it("give a root only its descendants, and a looping chain its own tree without hanging", () => {
    expect(names(relPickerLists(tree, noteId("Other")).own)).toEqual([]);
    expect(names(relPickerLists(tree, noteId("Uncle")).own)).toEqual(["Cousin", "Parent", "Root", "Sibling", "Me", "Child", "Grandchild", "Sibling2"]);
    expect(names(relPickerLists(tree, noteId("Loop1")).own)).toEqual(["Loop2"]);
  });

  it("put every note outside without a current note", () => {
    const lists = relPickerLists(tree, null);
    expect(lists.own).toEqual([]);
    expect(lists.outside).toHaveLength(tree.length);
  });
});
