// The fake backend's history: manual snapshots and the snapshot list of a note.
import type { FakeCommands, FakeContext } from "./state";

export function historyCommands({ backend, find, snap }: FakeContext): FakeCommands {
  return {
    create_note_snapshot: ({ noteId }) => (snap(find(noteId), "manual"), `snap${backend.snapshots.length}`),
    get_note_snapshots: ({ historyId }) => backend.snapshots.filter((s) => s.historyId === historyId),
    get_latest_snapshot_created_at: ({ historyId }) =>
      backend.snapshots.filter((s) => s.historyId === historyId).at(-1)?.created ?? null,
    set_note_auto_checkpoint_enabled: ({ noteId, enabled }) => {
      find(noteId).auto_checkpoint_enabled = enabled as boolean;
      return null;
    },
  };
}
