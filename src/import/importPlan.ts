// The import wizard's decisions over the preview tree: where each node goes, what its row's chip
// says, the plan sent on commit, the counts, the filtered rows and the warning groups.
import type { Note } from "../api/commands/notes";
import type { ImportIssue, ImportOptions, ImportPlan, ImportTarget, ImportTreeNode } from "../api/commands/importExport";
import { t } from "../i18n/messages";

export interface ImportChoices {
  excluded: ReadonlySet<number>;
  /** Per-branch targets, in the order they were set. */
  targets: ReadonlyMap<number, ImportTarget>;
  defaultTarget: ImportTarget | null;
  /** The new import root's title being edited; null while no import root is made. */
  importRoot: string | null;
}

export type Destination =
  | { kind: "override"; key: number }
  | { kind: "parent"; key: number }
  | { kind: "default" }
  | { kind: "unassigned" };

/** Each node's parent key (null for a root), and every node by key. */
export function indexTree(roots: readonly ImportTreeNode[]) {
  const parents = new Map<number, number | null>();
  const nodes = new Map<number, ImportTreeNode>();
  const walk = (node: ImportTreeNode, parent: number | null) => {
    parents.set(node.key, parent);
    nodes.set(node.key, node);
    for (const child of node.children) walk(child, node.key);
  };
  for (const root of roots) walk(root, null);
  return { parents, nodes };
}

export type TreeIndex = ReturnType<typeof indexTree>;

export function destinationOf(key: number, index: TreeIndex, choices: ImportChoices): Destination {
  if (choices.targets.has(key)) return { kind: "override", key };
  for (let up = index.parents.get(key) ?? null; up !== null; up = index.parents.get(up) ?? null) {
    if (!choices.excluded.has(up)) return { kind: "parent", key: up };
    if (choices.targets.has(up)) return { kind: "override", key: up };
  }
  return choices.importRoot !== null || choices.defaultTarget !== null ? { kind: "default" } : { kind: "unassigned" };
}

/** A target as the dialog names it: "Root level", or the note's ancestors and title. */
export function targetText(target: ImportTarget, notes: readonly Note[]): string {
  if (target.kind === "root") return t("importDialog.destination.rootLevel");
  const byId = new Map(notes.map((note) => [note.id, note]));
  const titles: string[] = [];
  for (let note = byId.get(target.id); note; note = note.parent_id ? byId.get(note.parent_id) : undefined) titles.unshift(note.title);
  return titles.length === 0 ? t("importDialog.destination.missingNote") : titles.join(" › ");
}

export interface Chip {
  style: "explicit" | "inherited" | "unassigned";
  text: string;
}

export function chipOf(key: number, index: TreeIndex, choices: ImportChoices, notes: readonly Note[], sourceName: string): Chip | null {
  const own = choices.targets.get(key);
  if (own) return { style: "explicit", text: targetText(own, notes) };
  if (choices.excluded.has(key)) return null;
  const destination = destinationOf(key, index, choices);
  switch (destination.kind) {
    case "override":
      return { style: "inherited", text: targetText(choices.targets.get(destination.key)!, notes) };
    case "parent":
      return null;
    case "default":
      return { style: "inherited", text: defaultText(choices, notes, sourceName) };
    case "unassigned":
      return { style: "unassigned", text: t("importDialog.destination.unassignedChip") };
  }
}

export function defaultText(choices: ImportChoices, notes: readonly Note[], sourceName: string): string {
  if (choices.importRoot !== null) return choices.importRoot.trim() === "" ? sourceName : choices.importRoot;
  return choices.defaultTarget ? targetText(choices.defaultTarget, notes) : t("importDialog.destination.notSet");
}

/** Ticked nodes, the ticked ones with no destination, and per own target the ticked nodes it takes. */
export function tally(index: TreeIndex, choices: ImportChoices) {
  let ticked = 0;
  let unassigned = 0;
  const perTarget = new Map<number, number>();
  for (const key of index.nodes.keys()) {
    if (choices.excluded.has(key)) continue;
    ticked += 1;
    const destination = destinationOf(key, index, choices);
    if (destination.kind === "unassigned") unassigned += 1;
    if (destination.kind === "override") perTarget.set(destination.key, (perTarget.get(destination.key) ?? 0) + 1);
  }
  return { ticked, unassigned, perTarget };
}

/** The local time of the commit as 05.03.2025 14:07. */
export function whenLocal(at: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(at.getDate())}.${two(at.getMonth() + 1)}.${at.getFullYear()} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

export function importPlan(choices: ImportChoices, options: ImportOptions, sourceName: string, at: Date): ImportPlan {
  const making = choices.importRoot !== null;
  return {
    options: { ...options },
    excluded: [...choices.excluded],
    overrides: [...choices.targets].map(([key, target]) => ({ key, target })),
    defaultTarget: making ? null : choices.defaultTarget,
    createImportRoot: making ? choices.importRoot!.trim() || sourceName : null,
    whenLocal: whenLocal(at),
  };
}

/** The keys shown under a filter: rows whose title holds it, with all their ancestors; null shows every row. */
export function visibleKeys(index: TreeIndex, filter: string): Set<number> | null {
  const needle = filter.trim().toLowerCase();
  if (needle === "") return null;
  const shown = new Set<number>();
  for (const [key, node] of index.nodes) {
    if (!node.title.toLowerCase().includes(needle)) continue;
    for (let up: number | null = key; up !== null && !shown.has(up); up = index.parents.get(up) ?? null) shown.add(up);
  }
  return shown;
}

/** Image bytes: GiB and MiB with one decimal, KiB whole, else bytes. */
export function imageSize(bytes: number): string {
  if (bytes >= 1073741824) return `${(bytes / 1073741824).toFixed(1)} GiB`;
  if (bytes >= 1048576) return `${(bytes / 1048576).toFixed(1)} MiB`;
  if (bytes >= 1024) return `${Math.round(bytes / 1024)} KiB`;
  return `${bytes} B`;
}

const shownPerGroup = 50;

/** The warnings by kind, in the order the kinds first occur; at most 50 items shown in each. */
export function warningGroups(warnings: readonly ImportIssue[]) {
  const groups = new Map<string, ImportIssue[]>();
  for (const warning of warnings) {
    const group = groups.get(warning.kind);
    if (group) group.push(warning);
    else groups.set(warning.kind, [warning]);
  }
  return [...groups].map(([kind, items]) => ({
    kind,
    count: items.length,
    shown: items.slice(0, shownPerGroup),
    more: Math.max(0, items.length - shownPerGroup),
  }));
}
