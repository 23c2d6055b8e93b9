// The history clean-up's state at the root: the preview of what a choice of age and notes would
// delete, the snapshot counts per note, and the deletion. Previews answer out of order; only the
// newest request's answer is kept.
import { ref, shallowRef } from "vue";
import { backendApi } from "../api/backendApi";
import { errorText } from "../api/errorMarkers";
import type { HistoryCleanupPreview, HistoryCounts } from "../api/commands/history";

export interface CleanupRequest {
  cutoffBefore: string | null;
  historyIds: string[];
  includeDeleted: boolean;
}

export interface CleanupHooks {
  /** After a deletion: the history panel's list and the deleted-notes list, where they are open. */
  snapshotsDeleted: () => Promise<void>;
}

export function createHistoryCleanupFlows(hooks: CleanupHooks) {
  const preview = shallowRef<HistoryCleanupPreview | null>(null);
  const counts = shallowRef<HistoryCounts[]>([]);
  const busy = ref(false);
  const error = ref("");
  let lastRequest: CleanupRequest | null = null;
  let requests = 0;

  async function requestPreview(request: CleanupRequest): Promise<void> {
    lastRequest = request;
    const mine = ++requests;
    busy.value = true;
    error.value = "";
    try {
      const answer = await backendApi.previewHistoryCleanup(request.cutoffBefore, request.historyIds, request.includeDeleted);
      if (mine === requests) preview.value = answer;
    } catch (failure) {
      if (mine === requests) error.value = errorText(failure);
    } finally {
      if (mine === requests) busy.value = false;
    }
  }

  const loadCounts = async () => void (counts.value = await backendApi.historySnapshotCounts());

  async function clear(snapshotIds: string[]): Promise<void> {
    if (busy.value || snapshotIds.length === 0) return;
    // A preview still on its way describes what is about to go: it is dropped.
    requests += 1;
    busy.value = true;
    error.value = "";
    try {
      await backendApi.deleteHistorySnapshots(snapshotIds);
      await hooks.snapshotsDeleted();
      await loadCounts();
    } catch (failure) {
      error.value = errorText(failure);
      busy.value = false;
      return;
    }
    if (lastRequest) await requestPreview(lastRequest);
    else busy.value = false;
  }

  /** The maintenance panel opens: nothing of the last visit shows. */
  function reset(): void {
    requests += 1;
    preview.value = null;
    error.value = "";
    counts.value = [];
    busy.value = false;
    lastRequest = null;
  }

  return { preview, counts, busy, error, requestPreview, clear, loadCounts, reset };
}

export type HistoryCleanupFlows = ReturnType<typeof createHistoryCleanupFlows>;
