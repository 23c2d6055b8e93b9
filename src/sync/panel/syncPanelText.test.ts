import { describe, expect, it } from "vitest";
import type { PeerStatus } from "../../api/commands/sync";
import { syncPeer, syncStatus } from "../../testing/sync";
import { deviceLine, progressLine, resultText, scannedAddress, statusLine } from "./syncPanelText";

const status = syncStatus;
const peer = (fields: Partial<PeerStatus> = {}) => syncPeer({ lastReconciled: "2024-03-01 10:00:00", ...fields });

describe("the sync panel's texts", () => {
  it.each([
    ["a run", status({ reconciling: true, peers: [peer()] }), "Syncing…", "busy"],
    ["no devices", status({}), "No devices paired yet", "idle"],
    ["never synced", status({ peers: [peer({ lastReconciled: null }), peer({ pendingChanges: 3 })] }), "1 device has never synced", "pending"],
    ["changes", status({ peers: [peer({ pendingChanges: 2, pendingDeletions: 1 })] }), "2 changes have not reached every device yet", "pending"],
    ["deletions", status({ peers: [peer({ pendingDeletions: 1 })] }), "1 deletion waiting to reach every device", "pending"],
    ["up to date", status({ peers: [peer()] }), "Everything has reached every paired device", "ok"],
  ])("say the status with its dot: %s", (_, given, text, dot) => {
    expect(statusLine(given)).toStrictEqual({ text, dot });
  });

  it("say the run under way with its counts by phase", () => {
    expect(progressLine({ kind: "started", direction: "incoming", peer: "Laptop" })).toBe("Laptop is syncing with this device");
    const counts = { received: 1, toReceive: 4, sent: 2, toSend: 3 };
    expect(progressLine({ kind: "progress", direction: "outgoing", peer: "Laptop", phase: "images", ...counts })).toBe(
      "Syncing with Laptop · images: 1 of 4 received, 2 of 3 sent",
    );
    expect(progressLine(null)).toBe("");
  });

  it("say where a device is and what it has not been sent", () => {
    expect(deviceLine(peer({ address: null }))).toBe("No address yet — use Change address");
    expect(deviceLine(peer({ lastReconciled: null, pendingChanges: 2 }))).toBe("At 192.168.1.24:51413 · never synced · 2 changes not sent yet");
    // The time as the backend stored it.
    expect(deviceLine(peer())).toBe("At 192.168.1.24:51413 · last synced 2024-03-01 10:00:00");
  });

  it("say a device's result, and nothing to do only when nothing moved", () => {
    const result = { peer: "p", name: "Laptop", error: null, received: 0, merged: 0, conflicted: 0, deleted: 0, sent: 0 };
    expect(resultText(result)).toBe("nothing to do");
    expect(resultText({ ...result, conflicted: 1 })).toBe("0 received · 0 sent · 0 merged · 1 need attention");
    expect(resultText({ ...result, error: "connection refused" })).toBe("connection refused");
  });

  it.each([
    [" 192.168.1.24:51413 ", "192.168.1.24:51413"],
    ["desk.local:8", "desk.local:8"],
    ["tessaline://pair?code=1", null],
    ["host:123456", null],
    ["two words:12", null],
  ])("take a scanned %j as an address only with a host and port", (text, address) => {
    expect(scannedAddress(text)).toBe(address);
  });
});
