import { describe, expect, it } from "vitest";
import type { HistoryCleanupPreview } from "../api/commands/history";
import { installFakeBridge } from "../testing/fakeBridge";
import { createHistoryCleanupFlows, type CleanupRequest } from "./historyCleanupFlows";

const previewOf = (count: number): HistoryCleanupPreview => ({
  total_snapshot_count: 10,
  total_logical_bytes: 1000,
  delete_snapshot_count: count,
  delete_logical_bytes: count * 100,
  snapshot_ids: Array.from({ length: count }, (_, i) => `s${i}`),
});
const request = (days: number | null): CleanupRequest => ({ cutoffBefore: days === null ? null : `day ${days}`, historyIds: ["h1"], includeDeleted: true });

// Previews answer when the test says so, in any order.
function cleanupWithHeldPreviews() {
  const held: { cutoff: unknown; answer: (preview: HistoryCleanupPreview) => void; fail: (text: string) => void }[] = [];
  const deletedAfter: string[] = [];
  const calls = installFakeBridge((name, args) => {
    if (name === "preview_history_cleanup") {
      return new Promise((answer, fail) => held.push({ cutoff: args?.cutoffBefore, answer, fail: (text) => fail(new Error(text)) }));
    }
    if (name === "history_snapshot_counts") return [{ history_id: "h1", count: 1, logical_bytes: 100 }];
    return 1;
  });
  const flows = createHistoryCleanupFlows({ snapshotsDeleted: async () => void deletedAfter.push("reloaded") });
  return { flows, held, calls, deletedAfter };
}

describe("the history clean-up", () => {
  it("keeps only the newest request's answer, and stays busy until it comes", async () => {
    const { flows, held } = cleanupWithHeldPreviews();
    const older = flows.requestPreview(request(30));
    const newer = flows.requestPreview(request(90));
    held[1]!.answer(previewOf(4));
    await newer;
    expect([flows.preview.value?.delete_snapshot_count, flows.busy.value]).toStrictEqual([4, false]);
    held[0]!.fail("late failure");
    await older;
    expect([flows.preview.value?.delete_snapshot_count, flows.error.value, flows.busy.value]).toStrictEqual([4, "", false]);
  });

  it("drops a preview on its way when deleting, reloads the lists and counts, then asks the last request again", async () => {
    const { flows, held, calls, deletedAfter } = cleanupWithHeldPreviews();
    const first = flows.requestPreview(request(null));
    held[0]!.answer(previewOf(3));
    await first;
    const pending = flows.requestPreview(request(365));
    // Busy with that preview: a deletion waits for the user to press again.
    await flows.clear(["s0"]);
    expect(calls.some((call) => call.name === "delete_history_snapshots")).toBe(false);
    held[1]!.answer(previewOf(2));
    await pending;

    const clearing = flows.clear(["s0", "s1"]);
    await new Promise((done) => setTimeout(done));
    expect([held.length, held[2]?.cutoff, deletedAfter, flows.counts.value.length, flows.busy.value]).toStrictEqual([3, "day 365", ["reloaded"], 1, true]);
    held[2]!.answer(previewOf(0));
    await clearing;
    expect([flows.preview.value?.delete_snapshot_count, flows.busy.value]).toStrictEqual([0, false]);
  });

  it("shows a failed deletion's text and keeps the preview it had", async () => {
    installFakeBridge((name) => {
      if (name === "delete_history_snapshots") throw new Error("Storage failed");
      return null;
    });
    const flows = createHistoryCleanupFlows({ snapshotsDeleted: async () => {} });
    flows.preview.value = previewOf(2);
    await flows.clear(["s0", "s1"]);
    expect([flows.error.value, flows.preview.value?.delete_snapshot_count, flows.busy.value]).toStrictEqual(["Storage failed", 2, false]);
  });
});
