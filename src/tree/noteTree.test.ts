import { describe, expect, it } from "vitest";
import { nameOf, note, noteId } from "../testing/notes";
import { autoScrollStep, dropPositionAt } from "./dropZones";
import { leafColorBackground } from "./leafColor";
import { buildNoteTree } from "../testing/noteTree";
import { titleFromText } from "./titleFromText";
import { visibleRows } from "./treeRows";

const all = { isExpanded: () => true, visibleIds: null };
const rowsOf = (notes: ReturnType<typeof note>[], options = all) =>
  visibleRows(buildNoteTree(notes), options).map((row) => ({
    name: nameOf(row.node.note.id),
    depth: row.depth,
    inherited: row.inheritedLeafColor,
  }));

describe("buildNoteTree and visibleRows", () => {
  it("nest the notes in list order, leaving out notes without a reachable parent", () => {
    const notes = [
      note("R2", null, 0),
      note("K", "R1", 0),
      note("R1", null, 1),
      note("Lost", "gone", 0),
      // Each other's parents: never reached from a root.
      note("L1", "L2", 0),
      note("L2", "L1", 0),
    ];
    expect(rowsOf(notes).map((row) => `${row.name}@${row.depth}`)).toStrictEqual(["R2@0", "R1@0", "K@1"]);
  });

  it("show a collapsed row's chevron but not its children, and only visible rows while searching", () => {
    const notes = [note("R", null, 0), note("K", "R", 0), note("S", null, 1)];
    const collapsed = visibleRows(buildNoteTree(notes), { isExpanded: () => false, visibleIds: null });
    expect(collapsed.map((row) => [nameOf(row.node.note.id), row.hasChildren, row.expanded])).toStrictEqual([
      ["R", true, false],
      ["S", false, false],
    ]);
    const searching = visibleRows(buildNoteTree(notes), { isExpanded: () => true, visibleIds: new Set([noteId("R")]) });
    expect(searching.map((row) => [nameOf(row.node.note.id), row.hasChildren])).toStrictEqual([["R", false]]);
  });

  it("pass a leaf colour down to the rows that inherit it; the empty colour blocks it", () => {
    const notes = [
      note("P", null, 0, { leaf_color: "#89b4fa" }),
      note("Inherits", "P", 0),
      note("Deeper", "Inherits", 0),
      note("Blocked", "P", 1, { leaf_color: "" }),
      note("BelowBlocked", "Blocked", 0),
      note("Own", "Blocked", 1, { leaf_color: "#a6e3a1" }),
      note("BelowOwn", "Own", 0),
    ];
    expect(rowsOf(notes).map((row) => [row.name, row.inherited])).toStrictEqual([
      ["P", null],
      ["Inherits", "#89b4fa"],
      ["Deeper", "#89b4fa"],
      ["Blocked", "#89b4fa"],
      ["BelowBlocked", null],
      ["Own", null],
      ["BelowOwn", "#a6e3a1"],
    ]);
    expect(leafColorBackground("#89b4fa")).toBe("linear-gradient(to top right, #89b4fa58 0%, #89b4fa00 78%)");
    expect(leafColorBackground(null)).toBeUndefined();
  });
});

describe("drop zones", () => {
  it("drop above in the top quarter, below in the bottom quarter, into the row between", () => {
    const cases: [number, string][] = [
      [100, "above"],
      [107.9, "above"],
      [108, "child"],
      [124, "child"],
      [124.1, "below"],
      [131, "below"],
    ];
    for (const [y, position] of cases) expect(dropPositionAt(y, 100, 32), String(y)).toBe(position);
  });

  it("scroll 14 px a frame at an edge, 1 px at a zone's inner border and nothing between", () => {
    // A list from 100 to 500: zones 100–148 and 452–500.
    const cases: [number, number][] = [
      [90, -14],
      [100, -14],
      [124, -7],
      [147, -1],
      [148, 0],
      [300, 0],
      [452, 0],
      [453, 1],
      [500, 14],
    ];
    for (const [y, step] of cases) expect(autoScrollStep(y, 100, 500), String(y)).toBe(step);
  });
});

describe("titleFromText", () => {
  it("takes the first line that says something, without its mark, cut at 60 characters", () => {
    const long = "word ".repeat(20);
    const cases: [string, string][] = [
      ["\n  \n## Plans for May\nmore", "Plans for May"],
      ["- first item", "first item"],
      ["> quoted", "quoted"],
      ["12. numbered", "numbered"],
      ["#hashtag is no heading", "#hashtag is no heading"],
      ["   \n\t", "Untitled"],
      ["#   ", "#"],
      [long, `${long.slice(0, 60).trimEnd()}…`],
      ["😀".repeat(61), `${"😀".repeat(60)}…`],
    ];
    for (const [text, title] of cases) expect(titleFromText(text, "Untitled"), JSON.stringify(text)).toBe(title);
  });
});
