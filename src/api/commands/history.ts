// Note history: snapshots, deleted notes, conflicts and the clean-up of old snapshots.
import { invoke } from "../bridge";

export type SnapshotKind = "manual" | "automatic" | "deletion" | "conflict";

export interface Snapshot {
  id: string;
  history_id: string;
  note_id: string;
  created_at: string;
  label: string | null;
  kind: SnapshotKind;
  title: string;
  content: string;
  parent_id: string | null;
  parent_breadcrumb: string;
}

export interface DeletedHistory {
  history_id: string;
  title: string;
  parent_breadcrumb: string;
  deleted_at: string;
  snapshot_count: number;
}

export interface HistoryCounts {
  history_id: string;
  count: number;
  logical_bytes: number;
}

export interface HistoryCleanupPreview {
  total_snapshot_count: number;
  total_logical_bytes: number;
  delete_snapshot_count: number;
  delete_logical_bytes: number;
  snapshot_ids: string[];
}

export const historyCommands = {
  createNoteSnapshot: (noteId: string) => invoke<string>("create_note_snapshot", { noteId }),
  getNoteSnapshots: (historyId: string) => invoke<Snapshot[]>("get_note_snapshots", { historyId }),
  getLatestSnapshotCreatedAt: (historyId: string) =>
    invoke<string | null>("get_latest_snapshot_created_at", { historyId }),
  /** A null label removes it. */
  async setNoteSnapshotLabel(snapshotId: string, label: string | null): Promise<void> {
    await invoke("set_note_snapshot_label", { snapshotId, label });
  },
  async deleteNoteSnapshot(snapshotId: string): Promise<void> {
    await invoke("delete_note_snapshot", { snapshotId });
  },
  async deleteAllNoteSnapshots(historyId: string): Promise<void> {
    await invoke("delete_all_note_snapshots", { historyId });
  },
  getDeletedNoteHistories: () => invoke<DeletedHistory[]>("get_deleted_note_histories"),
  recoverDeletedNote: (historyId: string) => invoke<string>("recover_deleted_note", { historyId }),
  notesWithConflicts: () => invoke<string[]>("notes_with_conflicts"),
  historySnapshotCounts: () => invoke<HistoryCounts[]>("history_snapshot_counts"),
  /** A null cutoff selects snapshots of any age. */
  previewHistoryCleanup: (cutoffBefore: string | null, historyIds: string[], includeDeleted: boolean) =>
    invoke<HistoryCleanupPreview>("preview_history_cleanup", { cutoffBefore, historyIds, includeDeleted }),
  deleteHistorySnapshots: (snapshotIds: string[]) => invoke<number>("delete_history_snapshots", { snapshotIds }),
  /** Sweeps every unreferenced blob of the vault, not only this history's. */
  gcNoteBlobs: (historyId: string) => invoke<number>("gc_note_blobs", { historyId }),
};
