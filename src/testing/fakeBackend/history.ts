// The fake backend's history: manual snapshots, the conflict snapshots the page keeps after a sync
// run, the snapshot list of a note, and the deleted notes, recovered under their old parent while
// it exists, else at the root.
import type { FakeCommands, FakeContext } from "./state";

export function historyCommands({ backend, find, snap, open }: FakeContext): FakeCommands {
  const deletedEntry = (historyId: unknown) => {
    const entry = backend.deleted.find((n) => n.history_id === historyId);
    if (!entry) throw new Error("Deletion snapshot not found");
    return entry;
  };
  return {
    get_deleted_note_histories: () =>
      backend.deleted
        .map((n) => ({ history_id: n.history_id, title: n.title, parent_breadcrumb: "", deleted_at: backend.now, snapshot_count: 1 }))
        .reverse(),
    recover_deleted_note: ({ historyId }) => {
      const entry = deletedEntry(historyId);
      const vault = open();
      if (!vault.notes.some((n) => n.id === entry.parent_id)) entry.parent_id = null;
      backend.deleted = backend.deleted.filter((n) => n !== entry);
      vault.notes.push(entry);
      return entry.id;
    },
    delete_all_note_snapshots: ({ historyId }) => {
      backend.deleted = backend.deleted.filter((n) => n.history_id !== historyId);
      backend.snapshots = backend.snapshots.filter((s) => s.historyId !== historyId);
      return null;
    },
    create_note_snapshot: ({ noteId }) => (snap(find(noteId), "manual"), `snap${backend.snapshots.length}`),
    sync_keep_conflict: ({ noteId }) => (snap(find(noteId), "conflict"), null),
    notes_with_conflicts: () => {
      const histories = new Set(backend.snapshots.filter((s) => s.kind === "conflict").map((s) => s.historyId));
      return open()
        .notes.filter((n) => histories.has(n.history_id))
        .map((n) => n.id)
        .sort();
    },
    history_snapshot_counts: () => {
      const counts = new Map<string, { history_id: string; count: number; logical_bytes: number }>();
      for (const s of backend.snapshots) {
        const entry = counts.get(s.historyId) ?? { history_id: s.historyId, count: 0, logical_bytes: 0 };
        entry.count += 1;
        entry.logical_bytes += s.content.length;
        counts.set(s.historyId, entry);
      }
      return [...counts.values()];
    },
    get_note_snapshots: ({ historyId }) => backend.snapshots.filter((s) => s.historyId === historyId),
    get_latest_snapshot_created_at: ({ historyId }) =>
      backend.snapshots.filter((s) => s.historyId === historyId).at(-1)?.created ?? null,
    set_note_auto_checkpoint_enabled: ({ noteId, enabled }) => {
      find(noteId).auto_checkpoint_enabled = enabled as boolean;
      return null;
    },
  };
}
