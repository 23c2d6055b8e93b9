// Sync records for tests of the sync screens: a status answer and a paired device, with the
// fields a test names replaced.
import type { PeerStatus, SyncStatus } from "../api/commands/sync";

export function syncStatus(fields: Partial<SyncStatus> = {}): SyncStatus {
  return {
    listeningPort: null,
    deviceId: "d",
    peers: [],
    reconciling: false,
    activity: null,
    lastRun: null,
    localAddress: null,
    addressQrSvg: null,
    ...fields,
  };
}

/** A device last reconciled at a fixed time, at an address, with nothing waiting. */
export function syncPeer(fields: Partial<PeerStatus> = {}): PeerStatus {
  return {
    id: "p",
    name: "Laptop",
    lastReconciled: "2024-03-01T10:00:00Z",
    address: "192.168.1.24:51413",
    pendingDeletions: 0,
    pendingChanges: 0,
    ...fields,
  };
}
