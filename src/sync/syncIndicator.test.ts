import { describe, expect, it } from "vitest";
import type { SyncActivity, SyncStatus } from "../api/commands/sync";
import { syncPeer, syncStatus } from "../testing/sync";
import { syncIndicatorState, syncIndicatorTitle } from "./syncIndicator";

const status = (fields: Partial<SyncStatus>) => syncStatus({ listeningPort: 51413, ...fields });
const peer = syncPeer;

const progress = (received: number, toReceive: number, sent: number, toSend: number): SyncActivity => ({
  kind: "progress",
  direction: "outgoing",
  peer: "Laptop",
  phase: "notes",
  received,
  toReceive,
  sent,
  toSend,
});

function finished(error: string | null, results: [string, string | null][] = []): SyncActivity {
  return {
    kind: "finished",
    direction: "outgoing",
    results: results.map(([name, failure]) => ({
      peer: name,
      name,
      error: failure,
      received: 0,
      merged: 0,
      conflicted: 0,
      deleted: 0,
      sent: 0,
    })),
    changed: false,
    error,
    finishedAt: "2024-03-01T10:00:00Z",
  };
}

describe("syncIndicatorState", () => {
  it("takes the first state that applies, in its order", () => {
    const failedPeer = finished(null, [["Desk", null], ["Phone", "timed out"]]);
    const cases: [string, SyncStatus, [string, string] | null][] = [
      ["a run with counts", status({ activity: progress(1, 6, 2, 4), lastRun: finished("x") }), ["busy", "Syncing 3/10"]],
      ["a run without counts", status({ activity: progress(0, 0, 0, 0) }), ["busy", "Syncing"]],
      ["a run the status reports", status({ reconciling: true, listeningPort: null }), ["busy", "Syncing"]],
      ["not listening, nobody paired", status({ listeningPort: null, lastRun: finished("x") }), null],
      ["a failed run", status({ peers: [peer({ pendingChanges: 2 })], lastRun: finished("refused") }), ["error", "Sync failed"]],
      ["a device failed", status({ peers: [peer({ pendingChanges: 2 })], lastRun: failedPeer }), ["error", "Can’t reach Phone"]],
      ["pending work", status({ peers: [peer({ pendingChanges: 2, pendingDeletions: 1 })] }), ["pending", "3 changes"]],
      ["one pending change", status({ peers: [peer({ pendingDeletions: 1, lastReconciled: null })] }), ["pending", "1 change"]],
      ["never synced", status({ peers: [peer(), peer({ lastReconciled: null })] }), ["pending", "Not synced yet"]],
      ["up to date", status({ peers: [peer()] }), ["ok", "Synced"]],
      ["listening alone", status({}), ["idle", "Listening"]],
    ];
    for (const [what, given, expected] of cases) {
      const state = syncIndicatorState(given);
      expect(state && [state.tone, state.label], what).toStrictEqual(expected);
    }
  });

  it("says in its title when the device does not listen", () => {
    const quiet = syncIndicatorState(status({ listeningPort: null, peers: [peer()] }))!;
    expect(syncIndicatorTitle(quiet)).toBe("Sync: Synced (not listening). Open sync details.");
    expect(syncIndicatorTitle(syncIndicatorState(status({ peers: [peer()] }))!)).toBe("Sync: Synced. Open sync details.");
  });
});
