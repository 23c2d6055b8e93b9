// Pairing with another device and syncing with the paired ones.
import { invoke } from "../bridge";

export type SyncDirection = "incoming" | "outgoing";

export interface PeerSyncResult {
  peer: string;
  name: string;
  error: string | null;
  received: number;
  merged: number;
  conflicted: number;
  deleted: number;
  sent: number;
}

export type SyncActivity =
  | { kind: "listening"; port: number | null }
  | { kind: "started"; direction: SyncDirection; peer: string }
  | {
      kind: "progress";
      direction: SyncDirection;
      peer: string;
      phase: "notes" | "images";
      received: number;
      toReceive: number;
      sent: number;
      toSend: number;
    }
  | {
      kind: "finished";
      direction: SyncDirection;
      results: PeerSyncResult[];
      changed: boolean;
      error: string | null;
      finishedAt: string;
    };

export interface PeerStatus {
  id: string;
  name: string;
  lastReconciled: string | null;
  address: string | null;
  pendingDeletions: number;
  pendingChanges: number;
}

export interface SyncStatus {
  listeningPort: number | null;
  deviceId: string | null;
  peers: PeerStatus[];
  reconciling: boolean;
  activity: SyncActivity | null;
  lastRun: SyncActivity | null;
  localAddress: string | null;
  addressQrSvg: string | null;
}

export interface JoinResult {
  peer: string;
  joinedDatabase: string;
  previousDatabase: string | null;
}

export interface PairingOffer {
  code: string;
  port: number;
  expiresInSecs: number;
  address: string | null;
  link: string;
  qrSvg: string;
}

export interface PairingLink {
  address: string;
  code: string;
}

export const syncCommands = {
  syncJoin: (address: string, code: string, deviceName: string) =>
    invoke<JoinResult>("sync_join", { address, code, deviceName }),
  syncStatus: () => invoke<SyncStatus>("sync_status"),
  async syncSetListening(on: boolean): Promise<void> {
    await invoke("sync_set_listening", { on });
  },
  syncStartPairing: (deviceName: string) => invoke<PairingOffer>("sync_start_pairing", { deviceName }),
  /** With anyway, a passphrase that fails the other vault's key check is taken all the same. */
  syncFinishJoin: (passphrase: string, anyway = false) =>
    invoke<JoinResult>("sync_finish_join", { passphrase, anyway }),
  async syncCancelJoin(): Promise<void> {
    await invoke("sync_cancel_join");
  },
  syncReadLink: (link: string) => invoke<PairingLink>("sync_read_link", { link }),
  async syncReconcile(): Promise<void> {
    await invoke("sync_reconcile");
  },
  async syncSetPeerAddress(peer: string, address: string): Promise<void> {
    await invoke("sync_set_peer_address", { peer, address });
  },
  async syncUnpair(peer: string): Promise<void> {
    await invoke("sync_unpair", { peer });
  },
  /**
   * The note's stored version, which a sync run brought, lost to this text typed here: it is kept
   * as a conflict snapshot of the device it came from, counted in the last run's result.
   */
  async syncKeepConflict(noteId: string, title: string, content: string): Promise<void> {
    await invoke("sync_keep_conflict", { noteId, title, content });
  },
};
