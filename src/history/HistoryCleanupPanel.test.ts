import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HistoryCleanupPreview } from "../api/commands/history";
import { formatTimestamp } from "../format/formatHelpers";
import { note, noteId } from "../testing/notes";
import { buildNoteTree } from "../testing/noteTree";
import HistoryCleanupPanel from "./HistoryCleanupPanel.vue";

const roots = buildNoteTree([note("Home", null, 0), note("Plans", "Home", 0), note("Work", null, 1)]);
const preview = (count: number): HistoryCleanupPreview => ({
  total_snapshot_count: 12,
  total_logical_bytes: 4096,
  delete_snapshot_count: count,
  delete_logical_bytes: count * 1024,
  snapshot_ids: Array.from({ length: count }, (_, i) => `s${i}`),
});

function panel(props: Record<string, unknown> = {}) {
  return mount(HistoryCleanupPanel, {
    props: { notes: roots, preview: null, busy: false, error: "", snapshotCounts: [{ history_id: noteId("Home"), count: 3, logical_bytes: 2048 }], ...props },
  });
}
const requests = (wrapper: ReturnType<typeof panel>) =>
  (wrapper.emitted("request-preview") ?? []).map(([request]) => request as { cutoffBefore: string | null; historyIds: string[]; includeDeleted: boolean });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-31T08:00:00.000Z"));
});
afterEach(() => vi.useRealTimers());

describe("HistoryCleanupPanel", () => {
  it("asks for a preview of every note, 30 days back and deleted notes included, and again on each change", async () => {
    const wrapper = panel();
    expect(requests(wrapper)).toStrictEqual([
      { cutoffBefore: "2026-03-01T08:00:00.000Z", historyIds: [noteId("Home"), noteId("Plans"), noteId("Work")], includeDeleted: true },
    ]);
    expect(wrapper.get(".cleanup-item__badge").text()).toBe("3 · 2.0 KiB");
    // Unticking the root unticks its branch; the tree starts collapsed.
    await wrapper.findAll(".cleanup-item__check")[0]!.setValue(false);
    await wrapper.get(".history-cleanup__age-select").setValue("all");
    await wrapper.get(".history-cleanup__deleted-check").setValue(false);
    expect(requests(wrapper).slice(1)).toStrictEqual([
      { cutoffBefore: "2026-03-01T08:00:00.000Z", historyIds: [noteId("Work")], includeDeleted: true },
      { cutoffBefore: null, historyIds: [noteId("Work")], includeDeleted: true },
      { cutoffBefore: null, historyIds: [noteId("Work")], includeDeleted: false },
    ]);
    expect(wrapper.get(".history-cleanup__scope").text()).toBe("All history · 1 live note · deleted notes excluded");
  });

  it("reviews before deleting the previewed snapshots, and cannot review what deletes nothing", async () => {
    const empty = panel({ preview: preview(0) });
    expect(empty.get(".history-cleanup__review").attributes("disabled")).toBeDefined();
    const wrapper = panel({ preview: preview(2) });
    await wrapper.get(".history-cleanup__review").trigger("click");
    expect(wrapper.get(".history-cleanup__confirm p").text()).toBe(
      `Delete exactly 2 snapshots (2.0 KiB) from 3 live notes and deleted notes? Cutoff: before ${formatTimestamp("2026-03-01T08:00:00.000Z")}.`,
    );
    await wrapper.get(".history-cleanup__delete").trigger("click");
    expect([wrapper.emitted("clear"), wrapper.find(".history-cleanup__confirm").exists()]).toStrictEqual([[[["s0", "s1"]]], false]);
  });
});
