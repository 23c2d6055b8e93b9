// The open note's history as the panel shows it: its snapshot list and the actions on it. The
// history-busy flag is the editor's checkpoint controls' own: one history action runs at a time and
// a request that comes while one runs is dropped.
import { shallowRef, type Ref } from "vue";
import { backendApi } from "../api/backendApi";
import type { Snapshot } from "../api/commands/history";
import { errorText } from "../api/errorMarkers";
import { t } from "../i18n/messages";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import { whileFree } from "./whileFree";

/** After snapshots were deleted: a conflict may have gone with them. */
export interface HistoryHooks {
  snapshotsDeleted?: () => Promise<void>;
}

export function createHistoryFlows(workspace: NoteWorkspace, busy: Ref<boolean>, hooks: HistoryHooks = {}) {
  const snapshots = shallowRef<Snapshot[]>([]);
  // Each read is numbered: a list that answers after a newer read was started is dropped.
  let reads = 0;

  async function readList(): Promise<void> {
    const read = ++reads;
    const historyId = workspace.openNote.value?.history_id;
    const list = historyId ? await backendApi.getNoteSnapshots(historyId) : [];
    if (read === reads) snapshots.value = list;
  }

  const whileBusy = (action: () => Promise<void>) => whileFree(busy, action);

  /** Opening the panel, and each change of the open note while it is open. */
  async function load(): Promise<void> {
    // While another history action runs, the flag stays that action's to clear.
    if (busy.value) return readList();
    busy.value = true;
    try {
      await readList();
    } finally {
      busy.value = false;
    }
  }

  const setLabel = ({ snapshotId, label }: { snapshotId: string; label: string | null }) =>
    whileBusy(async () => {
      try {
        await backendApi.setNoteSnapshotLabel(snapshotId, label);
      } catch (error) {
        window.alert(t("app.errors.updateLabelFailed", { message: errorText(error) }));
      }
      await readList();
    });

  async function afterDeletion(historyId: string | undefined): Promise<void> {
    await readList();
    await hooks.snapshotsDeleted?.();
    if (historyId && workspace.openNote.value?.history_id === historyId) await workspace.readLastCheckpoint(historyId);
  }

  const deleteSnapshot = (snapshotId: string) =>
    whileBusy(async () => {
      await backendApi.deleteNoteSnapshot(snapshotId);
      await afterDeletion(workspace.openNote.value?.history_id);
    });

  const deleteAll = (historyId: string) =>
    whileBusy(async () => {
      await backendApi.deleteAllNoteSnapshots(historyId);
      await afterDeletion(historyId);
    });

  /**
   * The open note takes the snapshot's title and text. The text it had is kept as a checkpoint
   * first, so a restore never loses what the note held, whether or not automatic checkpoints are on.
   */
  const restoreIntoEditor = ({ title, content }: { title: string; content: string }) =>
    whileBusy(async () => {
      const open = workspace.openNote.value;
      if (!open) return;
      await workspace.saveOpenNote();
      if (workspace.openNote.value !== open) return;
      await backendApi.createNoteSnapshot(open.id);
      open.title = title;
      open.content = content;
      workspace.edited.value = true;
      workspace.restoreVersion.value += 1;
      await workspace.saveOpenNote();
      await workspace.readLastCheckpoint(open.history_id);
      await readList();
    });

  /** A vault switch leaves nothing of the old vault's history on screen. */
  function clear(): void {
    reads += 1;
    snapshots.value = [];
  }

  return { snapshots, busy, load, setLabel, deleteSnapshot, deleteAll, restoreIntoEditor, clear };
}

export type HistoryFlows = ReturnType<typeof createHistoryFlows>;
