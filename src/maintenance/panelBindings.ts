// What the maintenance panel is given. The panel registry is declared before any root exists: the
// root hands its flows over when it starts.
import { shallowRef } from "vue";
import type { HistoryCleanupFlows } from "../history/historyCleanupFlows";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import type { MaintenanceFlows } from "./maintenanceFlows";

interface Connected {
  workspace: NoteWorkspace;
  maintenance: MaintenanceFlows;
  cleanup: HistoryCleanupFlows;
}

const connected = shallowRef<Connected | null>(null);

export function connectMaintenancePanel(root: Connected): void {
  connected.value = root;
}

export function maintenanceBinding() {
  const root = connected.value;
  if (!root) return {};
  const { workspace, maintenance, cleanup } = root;
  return {
    props: {
      notes: workspace.store.roots.value,
      historyCleanupPreview: cleanup.preview.value,
      historyCleanupBusy: cleanup.busy.value,
      historyCleanupError: cleanup.error.value,
      historySnapshotCounts: cleanup.counts.value,
      orphanedBlobsPreview: maintenance.orphanedBlobs.value,
      escapedTokenPreview: maintenance.escapedTokens.value,
      legacySigilPreview: maintenance.legacySigils.value,
      maintenanceBusy: maintenance.busy.value,
      maintenanceError: maintenance.error.value,
    },
    on: {
      "request-preview": cleanup.requestPreview,
      clear: cleanup.clear,
      "clean-orphaned-blobs": maintenance.cleanOrphanedBlobs,
      "repair-escaped-tokens": maintenance.repairEscapedTokens,
      "repair-legacy-sigils": maintenance.repairLegacySigils,
    },
  };
}
