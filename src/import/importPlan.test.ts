import { describe, expect, it } from "vitest";
import type { ImportIssue, ImportTarget, ImportTreeNode } from "../api/commands/importExport";
import { note, noteId } from "../testing/notes";
import { chipOf, destinationOf, imageSize, importPlan, indexTree, tally, visibleKeys, warningGroups, whenLocal, type ImportChoices } from "./importPlan";

const node = (key: number, title: string, children: ImportTreeNode[] = []): ImportTreeNode => ({
  key,
  title,
  source: `${title}.md`,
  hasContent: true,
  imageCount: 0,
  children,
});

// Projects (1) › Alpha (2) › Notes (3); Archive (4).
const roots = [node(1, "Projects", [node(2, "Alpha", [node(3, "Notes")])]), node(4, "Archive")];
const index = indexTree(roots);
const root: ImportTarget = { kind: "root" };
const under = (name: string): ImportTarget => ({ kind: "note", id: noteId(name) });

const choices = (fields: Partial<ImportChoices> = {}): ImportChoices => ({
  excluded: new Set(),
  targets: new Map(),
  defaultTarget: null,
  importRoot: null,
  ...fields,
});

describe("import destinations", () => {
  it.each([
    ["its own target", choices({ targets: new Map([[3, root]]) }), 3, { kind: "override", key: 3 }],
    ["a ticked parent", choices({ defaultTarget: root }), 3, { kind: "parent", key: 2 }],
    ["an unticked parent's own target", choices({ excluded: new Set([2]), targets: new Map([[2, under("Inbox")]]) }), 3, { kind: "override", key: 2 }],
    ["the nearest ticked ancestor past an unticked one", choices({ excluded: new Set([2]) }), 3, { kind: "parent", key: 1 }],
    ["the default past unticked ancestors", choices({ excluded: new Set([1, 2]), defaultTarget: root }), 3, { kind: "default" }],
    ["the import root being made", choices({ importRoot: "" }), 1, { kind: "default" }],
    ["nothing for a root without default or import root", choices(), 4, { kind: "unassigned" }],
  ])("come from %s", (_, given, key, destination) => {
    expect(destinationOf(key, index, given)).toStrictEqual(destination);
  });

  it("show chips by the resolution, none on unticked rows or under a ticked parent", () => {
    const notes = [note("Inbox", null, 0), note("Later", "Inbox", 0)];
    const given = choices({ excluded: new Set([1, 2]), targets: new Map([[2, under("Later")]]), importRoot: "" });
    const chips = [1, 2, 3, 4].map((key) => chipOf(key, index, given, notes, "Vault"));
    expect(chips).toStrictEqual([
      null,
      { style: "explicit", text: "Inbox › Later" },
      { style: "inherited", text: "Inbox › Later" },
      { style: "inherited", text: "Vault" },
    ]);
    expect(chipOf(4, index, choices({ targets: new Map([[4, under("Gone")]]) }), notes, "Vault")).toStrictEqual({
      style: "explicit",
      text: "(missing note)",
    });
    expect(chipOf(4, index, choices(), notes, "Vault")).toStrictEqual({ style: "unassigned", text: "no destination" });
  });

  it("count ticked and unassigned nodes, and the nodes each own target takes", () => {
    const given = choices({ excluded: new Set([1]), targets: new Map([[1, root]]) });
    expect(tally(index, given)).toStrictEqual({ ticked: 3, unassigned: 1, perTarget: new Map([[1, 1]]) });
  });
});

describe("the import plan", () => {
  const options = { stripNumericPrefixes: true, dropComments: false, frontmatterTitle: true };
  const at = new Date(2025, 2, 5, 14, 7);

  it("sends the source's name for an import root whose title was cleared, and no default beside it", () => {
    const plan = importPlan(choices({ importRoot: "  ", defaultTarget: root, excluded: new Set([4]) }), options, "Vault", at);
    expect(plan).toStrictEqual({ options, excluded: [4], overrides: [], defaultTarget: null, createImportRoot: "Vault", whenLocal: "05.03.2025 14:07" });
  });

  it("sends the own targets in the order set and the default target while no import root is made", () => {
    const targets = new Map<number, ImportTarget>([[4, under("Inbox")], [2, root]]);
    const plan = importPlan(choices({ targets, defaultTarget: root }), options, "Vault", at);
    expect([plan.overrides, plan.defaultTarget, plan.createImportRoot]).toStrictEqual([
      [{ key: 4, target: under("Inbox") }, { key: 2, target: root }],
      root,
      null,
    ]);
    expect(whenLocal(new Date(2024, 11, 31, 9, 5))).toBe("31.12.2024 09:05");
  });
});

describe("the import dialog's lists", () => {
  it("filter the rows by title, ignoring case, with their ancestors", () => {
    expect(visibleKeys(index, "  notes ")).toStrictEqual(new Set([3, 2, 1]));
    expect(visibleKeys(index, "zzz")).toStrictEqual(new Set());
    expect(visibleKeys(index, " ")).toBeNull();
  });

  it("group the warnings by kind in order of first occurrence, 50 shown and the rest counted", () => {
    const issue = (kind: ImportIssue["kind"], i: number): ImportIssue => ({ kind, source: `n${i}.md`, detail: null });
    const warnings = [issue("invalid_utf8", 0), ...Array.from({ length: 120 }, (_, i) => issue("unresolved_link", i)), issue("invalid_utf8", 1)];
    const groups = warningGroups(warnings);
    expect(groups.map(({ kind, count, shown, more }) => [kind, count, shown.length, more])).toStrictEqual([
      ["invalid_utf8", 2, 2, 0],
      ["unresolved_link", 120, 50, 70],
    ]);
  });

  it.each([
    [512, "512 B"],
    [1536, "2 KiB"],
    [1048576 * 1.25, "1.3 MiB"],
    [1073741824 * 2, "2.0 GiB"],
  ])("write %i image bytes as %s", (bytes, text) => {
    expect(imageSize(bytes)).toBe(text);
  });
});
