// What the toolbar's sync indicator says, from the sync status: the first state that applies.
import type { DeepReadonly } from "vue";
import type { SyncStatus } from "../api/commands/sync";
import { t } from "../i18n/messages";

export type SyncTone = "busy" | "error" | "pending" | "ok" | "idle";

export interface SyncIndicatorState {
  tone: SyncTone;
  label: string;
  listening: boolean;
}

/** Null hides the indicator: nothing listens and no device is paired. */
export function syncIndicatorState(status: DeepReadonly<SyncStatus>): SyncIndicatorState | null {
  const listening = status.listeningPort !== null;
  const state = (tone: SyncTone, label: string) => ({ tone, label, listening });
  const activity = status.activity;
  if (activity !== null || status.reconciling) {
    if (activity?.kind === "progress" && activity.toReceive + activity.toSend > 0) {
      const done = activity.received + activity.sent;
      return state("busy", t("sync.indicator.syncingCount", { done, total: activity.toReceive + activity.toSend }));
    }
    return state("busy", t("sync.indicator.syncing"));
  }
  const peers = status.peers;
  if (!listening && peers.length === 0) return null;
  const lastRun = status.lastRun?.kind === "finished" ? status.lastRun : null;
  if (lastRun?.error) return state("error", t("sync.indicator.failed"));
  const unreachable = lastRun?.results.find((result) => result.error);
  if (unreachable) return state("error", t("sync.indicator.unreachable", { name: unreachable.name }));
  const changes = peers.reduce((sum, peer) => sum + peer.pendingChanges + peer.pendingDeletions, 0);
  if (changes > 0) return state("pending", t("sync.indicator.changes", { n: changes }, changes));
  if (peers.some((peer) => peer.lastReconciled === null)) return state("pending", t("sync.indicator.notSynced"));
  if (peers.length > 0) return state("ok", t("sync.indicator.synced"));
  return state("idle", t("sync.indicator.listening"));
}

/** The tooltip and accessible label around the state's label. */
export function syncIndicatorTitle(state: SyncIndicatorState): string {
  const shown = state.listening ? state.label : t("sync.indicator.stateNotListening", { state: state.label });
  return t("sync.indicator.title", { state: shown });
}
