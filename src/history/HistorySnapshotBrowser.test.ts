import { afterEach, describe, expect, it } from "vitest";
import { enableAutoUnmount, mount } from "@vue/test-utils";
import type { Snapshot } from "../api/commands/history";
import { note } from "../testing/notes";
import HistorySnapshotBrowser from "./HistorySnapshotBrowser.vue";

enableAutoUnmount(afterEach);

const snapshot = (id: string, label: string | null, content = "text"): Snapshot => ({
  id,
  history_id: "h1",
  note_id: "n1",
  created_at: "2026-05-01T10:00:00.000Z",
  label,
  kind: "manual",
  title: "Home",
  content,
  parent_id: null,
  parent_breadcrumb: "",
});

function browser(snapshots: Snapshot[]) {
  return mount(HistorySnapshotBrowser, {
    props: { snapshots, currentNote: note("Home", null, 0, { content: "text" }), busy: false },
    attachTo: document.body,
  });
}

describe("the label form", () => {
  it.each([
    ["a trimmed new label", "old", "  new label ", [{ snapshotId: "s1", label: "new label" }]],
    ["blanks only remove the label", "old", "   ", [{ snapshotId: "s1", label: null }]],
    ["the unchanged label sends nothing", "old", " old ", undefined],
    ["an empty form on an unlabelled snapshot sends nothing", null, "", undefined],
  ])("%s", async (_name, label, typed, emitted) => {
    const wrapper = browser([snapshot("s1", label)]);
    await wrapper.get('button[aria-label="Edit selected snapshot label"]').trigger("click");
    await wrapper.get('input[maxlength="120"]').setValue(typed);
    await wrapper.get("form").trigger("submit");
    expect(wrapper.emitted("set-label")?.map(([change]) => change)).toStrictEqual(emitted);
    expect(wrapper.find("form").exists()).toBe(false);
  });
});

describe("the chosen snapshot", () => {
  it("stays while its id is listed and falls to the newest when it leaves", async () => {
    const wrapper = browser([snapshot("s2", null, "second"), snapshot("s1", null, "first")]);
    await wrapper.get("select").setValue("s1");
    await wrapper.setProps({ snapshots: [snapshot("s3", null, "third"), snapshot("s2", null, "second"), snapshot("s1", null, "first")] });
    expect((wrapper.get("select").element as HTMLSelectElement).value).toBe("s1");
    await wrapper.setProps({ snapshots: [snapshot("s3", null, "third")] });
    expect(wrapper.get(".history-browser__text").text()).toBe("third");
  });

  it("marks what the snapshot holds that the note lost, and shows no comparison legend when equal", async () => {
    const wrapper = browser([snapshot("s1", null, "text\ngone line")]);
    expect(wrapper.findAll(".history-line").map((line) => line.classes().filter((c) => c !== "history-line"))).toStrictEqual([
      ["unchanged"],
      ["snapshot-only"],
    ]);
    expect(wrapper.text()).toContain("Only in snapshot");
    await wrapper.setProps({ snapshots: [snapshot("s1", null, "text")] });
    expect(wrapper.text()).not.toContain("Only in snapshot");
    expect(wrapper.get('[aria-label="Snapshot type glyphs"]').text()).toBe("◆ Manual↶ Automatic× Deletion⚠ Conflict");
  });
});
