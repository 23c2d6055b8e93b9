// The notes deleted but still recoverable from their deletion snapshot: the list the dialog shows,
// its choice, and recovery or removal for good. The dialog's busy flag is its own.
import { ref, shallowRef } from "vue";
import { backendApi } from "../api/backendApi";
import type { DeletedHistory } from "../api/commands/history";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import { whileFree } from "./whileFree";

export function createDeletedNotesFlows(workspace: NoteWorkspace) {
  const histories = shallowRef<DeletedHistory[]>([]);
  const selectedId = ref<string | null>(null);
  const busy = ref(false);

  async function readList(): Promise<void> {
    histories.value = await backendApi.getDeletedNoteHistories();
    if (!histories.value.some((entry) => entry.history_id === selectedId.value)) {
      selectedId.value = histories.value[0]?.history_id ?? null;
    }
  }

  const whileBusy = (action: () => Promise<void>) => whileFree(busy, action);

  /** The dialog opened, a note was deleted or old history was cleared while it is open. */
  const load = () => whileBusy(readList);

  const select = (historyId: string) => void (selectedId.value = historyId);

  const restore = (historyId: string) =>
    whileBusy(async () => {
      const noteId = await backendApi.recoverDeletedNote(historyId);
      await workspace.reloadNotes();
      await workspace.selectNote(noteId);
      await readList();
    });

  const deleteForGood = (historyId: string) =>
    whileBusy(async () => {
      await backendApi.deleteAllNoteSnapshots(historyId);
      await readList();
    });

  function clear(): void {
    histories.value = [];
    selectedId.value = null;
  }

  return { histories, selectedId, busy, load, select, restore, deleteForGood, clear };
}

export type DeletedNotesFlows = ReturnType<typeof createDeletedNotesFlows>;
