// What the sync panel says from the sync status: its status line and dot, the progress of the
// run under way, each device's line and the last run's results.
import type { DeepReadonly } from "vue";
import type { PeerStatus, PeerSyncResult, SyncActivity, SyncStatus } from "../../api/commands/sync";
import { readTimestamp } from "../../format/formatHelpers";
import { t } from "../../i18n/messages";

type Status = DeepReadonly<SyncStatus>;

export const isRunning = (status: Status) => status.reconciling || status.activity !== null;

export function statusLine(status: Status): { text: string; dot: "busy" | "idle" | "ok" | "pending" } {
  if (isRunning(status)) return { text: t("sync.status.running"), dot: "busy" };
  const peers = status.peers;
  if (peers.length === 0) return { text: t("sync.status.noDevices"), dot: "idle" };
  const never = peers.filter((peer) => peer.lastReconciled === null).length;
  const changes = peers.reduce((sum, peer) => sum + peer.pendingChanges, 0);
  const deletions = peers.reduce((sum, peer) => sum + peer.pendingDeletions, 0);
  const dot = never === 0 && changes === 0 && deletions === 0 ? "ok" : "pending";
  if (never > 0) return { text: t("sync.status.neverSynced", { n: never }, never), dot };
  if (changes > 0) return { text: t("sync.status.changed", { n: changes }, changes), dot };
  if (deletions > 0) return { text: t("sync.status.pending", { n: deletions }, deletions), dot };
  return { text: t("sync.status.upToDate"), dot };
}

/** The run under way, or "" when none. */
export function progressLine(activity: DeepReadonly<SyncActivity> | null): string {
  if (activity === null || (activity.kind !== "started" && activity.kind !== "progress")) return "";
  const who = t(activity.direction === "incoming" ? "sync.progress.incoming" : "sync.progress.outgoing", { peer: activity.peer });
  if (activity.kind === "started") return who;
  const { received, toReceive, sent, toSend } = activity;
  const counts = { received, toReceive, sent, toSend };
  return `${who} · ${t(activity.phase === "images" ? "sync.progress.images" : "sync.progress.notes", counts)}`;
}

/** Where a device is reached, when it last synced as the backend stored it, and what waits for it. */
export function deviceLine(peer: DeepReadonly<PeerStatus>): string {
  if (peer.address === null) return t("sync.devices.noAddress");
  const where =
    peer.lastReconciled === null
      ? t("sync.devices.neverSynced", { address: peer.address })
      : t("sync.devices.lastSynced", { address: peer.address, when: peer.lastReconciled });
  if (peer.pendingChanges === 0) return where;
  return `${where} · ${t("sync.devices.pendingChanges", { n: peer.pendingChanges }, peer.pendingChanges)}`;
}

type Finished = Extract<SyncActivity, { kind: "finished" }>;

/** The caption of the last run, its time as a local time of day. */
export function lastRunCaption(run: DeepReadonly<Finished>): string {
  const at = readTimestamp(run.finishedAt);
  const when = at ? at.toLocaleTimeString() : run.finishedAt;
  const first = run.results[0];
  if (run.direction === "incoming" && first) return t("sync.results.labelIncoming", { peer: first.name, when });
  return t("sync.results.labelAt", { when });
}

export function resultText(result: DeepReadonly<PeerSyncResult>): string {
  if (result.error) return result.error;
  const { received, merged, sent, deleted, conflicted } = result;
  if (received + merged + sent + deleted === 0 && conflicted === 0) return t("sync.results.nothing");
  return t("sync.results.moved", { received, sent, merged, conflicted });
}

/** A scanned text that names a host and a port, trimmed; null for any other text. */
export function scannedAddress(text: string): string | null {
  const trimmed = text.trim();
  return /^\S+:\d{1,5}$/.test(trimmed) ? trimmed : null;
}
