// The history clean-up's choices: which notes' histories are ticked (a tick applies to the note's
// whole branch as it stands), and the age before which snapshots go.
import type { TreeNode } from "../notes/noteTree";

export const cleanupAges = ["30", "90", "365", "all"] as const;
export type CleanupAge = (typeof cleanupAges)[number];

function* branch(nodes: readonly TreeNode[]): Generator<TreeNode> {
  for (const node of nodes) {
    yield node;
    yield* branch(node.children);
  }
}

/** Every history id of the tree. */
export const treeHistoryIds = (nodes: readonly TreeNode[]) => new Set([...branch(nodes)].map((node) => node.note.history_id));

/** The ticks after ticking or unticking a note: the same for everything below it. */
export function tickBranch(ticked: ReadonlySet<string>, node: TreeNode, checked: boolean): Set<string> {
  const next = new Set(ticked);
  for (const one of branch([node])) {
    if (checked) next.add(one.note.history_id);
    else next.delete(one.note.history_id);
  }
  return next;
}

/** The ticks of notes that still exist; notes new since are not ticked. */
export function keepExisting(ticked: ReadonlySet<string>, nodes: readonly TreeNode[]): Set<string> {
  const existing = treeHistoryIds(nodes);
  return new Set([...ticked].filter((id) => existing.has(id)));
}

/** The cutoff of an age: that many days before now, in UTC with milliseconds; none for all history. */
export function cutoffOf(age: CleanupAge, now: Date): string | null {
  if (age === "all") return null;
  const cutoff = new Date(now.getTime());
  cutoff.setUTCDate(cutoff.getUTCDate() - Number(age));
  return cutoff.toISOString();
}
