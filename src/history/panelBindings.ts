// What the history panel and the deleted-notes dialog are given. The panel registry is declared
// before any root exists: the root hands its flows over when it starts.
import { shallowRef } from "vue";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import type { DeletedNotesFlows } from "./deletedNotesFlows";
import type { HistoryFlows } from "./historyFlows";

interface Connected {
  workspace: NoteWorkspace;
  history: HistoryFlows;
  deleted: DeletedNotesFlows;
}

const connected = shallowRef<Connected | null>(null);

export function connectHistoryPanels(root: Connected): void {
  connected.value = root;
}

export function historyPanelBinding() {
  const root = connected.value;
  if (!root) return {};
  const { history, workspace } = root;
  return {
    props: { currentNote: workspace.openNote.value, snapshots: history.snapshots.value, busy: history.busy.value },
    on: {
      "set-label": history.setLabel,
      "delete-snapshot": history.deleteSnapshot,
      "delete-all": history.deleteAll,
      "restore-into-editor": history.restoreIntoEditor,
    },
  };
}

export function deletedNotesBinding() {
  const deleted = connected.value?.deleted;
  if (!deleted) return {};
  return {
    props: {
      deletedHistories: deleted.histories.value,
      selectedDeletedHistoryId: deleted.selectedId.value,
      busy: deleted.busy.value,
    },
    on: { select: deleted.select, restore: deleted.restore, delete: deleted.deleteForGood },
  };
}
