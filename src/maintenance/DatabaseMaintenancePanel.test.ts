import { flushPromises, mount } from "@vue/test-utils";
import { describe, expect, it } from "vitest";
import type { VerifyReport } from "../api/commands/vault";
import { installFakeBridge } from "../testing/fakeBridge";
import DatabaseMaintenancePanel from "./DatabaseMaintenancePanel.vue";

const blobId = "0123456789abcdef".repeat(2);
const report = (problems: VerifyReport["problems"]): VerifyReport => ({ checked: 42, notes: 30, snapshots: 8, blobs: 2, tags: 1, templates: 1, problems });

function panelWith(props: Record<string, unknown> = {}, verify: () => unknown = () => report([])) {
  installFakeBridge((name) => (name === "verify_vault_now" ? verify() : null));
  return mount(DatabaseMaintenancePanel, {
    props: {
      notes: [],
      historyCleanupPreview: null,
      historyCleanupBusy: false,
      historyCleanupError: "",
      historySnapshotCounts: [],
      orphanedBlobsPreview: null,
      escapedTokenPreview: null,
      legacySigilPreview: null,
      maintenanceBusy: false,
      maintenanceError: "",
      ...props,
    },
  });
}

describe("DatabaseMaintenancePanel", () => {
  it("shows each finding checking, clean without a button, or found with its summary", () => {
    const checking = panelWith();
    expect(checking.findAll(".maintenance-finding__checking").map((p) => p.text())).toStrictEqual([
      "Checking for orphaned image blobs…",
      "Checking for corrupted chip tokens…",
      "Checking for chips in the old format…",
    ]);
    const shown = panelWith({
      orphanedBlobsPreview: { blob_ids: [], count: 0, total_bytes: 0 },
      escapedTokenPreview: { noteIds: ["n1"], tokenCount: 2 },
      legacySigilPreview: { noteIds: ["n1", "n2"], tokenCount: 3 },
    });
    expect([shown.get(".maintenance-blobs").text(), shown.find(".maintenance-blobs button").exists()]).toStrictEqual(["✓ No orphaned blobs found.", false]);
    expect(shown.get(".maintenance-escaped .maintenance-finding__summary").text()).toBe(
      "1 note has a corrupted token from a bug (now fixed) that once stored #tag[Name] as #tag\\[Name] — 2 in total.",
    );
    expect(shown.get(".maintenance-legacy .maintenance-finding__summary").text()).toBe(
      "2 notes have chips written in the old format (@deadline, @status, @num, @sum), which now show as plain text — 3 in total.",
    );
  });

  it("asks before deleting blobs, sends their ids, and goes back to the finding; Cancel sends nothing", async () => {
    const ids = ["a".repeat(32), "b".repeat(32), "c".repeat(32)];
    const wrapper = panelWith({ orphanedBlobsPreview: { blob_ids: ids, count: 3, total_bytes: 1.5 * 1024 * 1024 } });
    expect(wrapper.get(".maintenance-blobs .maintenance-finding__summary").text()).toBe(
      "3 orphaned image blobs found (1.5 MiB) — no longer referenced by any note or checkpoint.",
    );
    await wrapper.get(".maintenance-blobs .maintenance-finding__review").trigger("click");
    await wrapper.get(".maintenance-blobs .maintenance-finding__cancel").trigger("click");
    await wrapper.get(".maintenance-blobs .maintenance-finding__review").trigger("click");
    expect(wrapper.get(".maintenance-blobs .maintenance-finding__act").text()).toBe("Delete 3 blobs");
    await wrapper.get(".maintenance-blobs .maintenance-finding__act").trigger("click");
    expect([wrapper.emitted("clean-orphaned-blobs"), wrapper.find(".maintenance-blobs .maintenance-finding__review").exists()]).toStrictEqual([[[ids]], true]);
    await wrapper.setProps({ maintenanceBusy: true });
    expect(wrapper.get(".maintenance-blobs .maintenance-finding__review").attributes("disabled")).toBeDefined();
  });

  it("reports a damaged image by its short id and the fingerprint text, an unknown problem by code and detail", async () => {
    const wrapper = panelWith({}, () =>
      report([
        { item: blobId, kind: "blob", problem: "blob-id-mismatch", detail: "sha256 differs" },
        { item: "f".repeat(32), kind: "note", problem: "future-problem" as "body-missing", detail: "what happened" },
      ]),
    );
    await wrapper.get(".maintenance-verify__run").trigger("click");
    await flushPromises();
    expect(wrapper.get(".maintenance-verify__problems").text()).toBe("2 problems in 42 items");
    expect(wrapper.findAll(".maintenance-verify__row").map((row) => row.text())).toStrictEqual([
      "01234567 · This image’s bytes no longer match its fingerprint — it has been altered or damaged.",
      "ffffffff · future-problem — what happened",
    ]);
  });

  it("shows a clean check, and a failing one's text in place of the result", async () => {
    let fails = false;
    const wrapper = panelWith({}, () => {
      if (fails) throw new Error("No database is open");
      return report([]);
    });
    await wrapper.get(".maintenance-verify__run").trigger("click");
    await flushPromises();
    expect(wrapper.get(".maintenance-verify__clean").text()).toBe("Checked 42 items — nothing wrong");
    fails = true;
    await wrapper.get(".maintenance-verify__run").trigger("click");
    await flushPromises();
    expect([wrapper.get(".maintenance-verify__error").text(), wrapper.find(".maintenance-verify__clean").exists()]).toStrictEqual(["No database is open", false]);
  });
});
