import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { note } from "../testing/notes";
import { workspaceHarness } from "../testing/workspaceHarness";
import { createNoteTags, toggledTags } from "./noteTags";

afterEach(() => vi.restoreAllMocks());

describe("a tick of the tags pop-over", () => {
  it.each([
    [["a", "b"], "a", ["b"]],
    [["a"], "c", ["a", "c"]],
    [[], "a", ["a"]],
  ])("%j with %s gives %j", (selected, id, expected) => {
    expect(toggledTags(selected, id)).toStrictEqual(expected);
  });
});

describe("the note's tags", () => {
  function opened(tags: string[] | null, fail = false) {
    const calls = installFakeBridge((name) => {
      if (name === "update_note_tags" && fail) throw new Error("Note not found");
      if (name === "create_tag") return "t-new";
      if (name === "get_tags") return [];
      return null;
    });
    const { workspace } = workspaceHarness();
    const inbox = note("Inbox", null, 0, { tags });
    workspace.store.load([inbox]);
    const noteTags = createNoteTags(workspace);
    noteTags.open({ noteId: inbox.id, x: 4, y: 8 });
    return { calls, workspace, noteTags, id: inbox.id };
  }
  const stored = (calls: { name: string; args: unknown }[]) => calls.filter((call) => call.name === "update_note_tags").map((call) => call.args);

  it("stores null once the last tag is unticked, and the pop-over stays open", async () => {
    const { calls, workspace, noteTags, id } = opened(["t1"]);
    await noteTags.toggle("t1");
    expect(stored(calls)).toStrictEqual([{ noteId: id, tags: null }]);
    expect([workspace.store.get(id)?.tags, noteTags.state.selectedIds, noteTags.state.active]).toStrictEqual([null, [], true]);
  });

  it("ticks a tag made on the spot after the others", async () => {
    const { calls, noteTags, id } = opened(["t1"]);
    await noteTags.create("Later");
    expect(calls.find((call) => call.name === "create_tag")?.args).toStrictEqual({ name: "Later", color: "#cdd6f4" });
    expect(stored(calls)).toStrictEqual([{ noteId: id, tags: ["t1", "t-new"] }]);
  });

  it("keeps the ticks and the note when the store refuses", async () => {
    const { workspace, noteTags, id } = opened(["t1"], true);
    await expect(noteTags.toggle("t1")).rejects.toThrow("Note not found");
    expect([workspace.store.get(id)?.tags, noteTags.state.selectedIds]).toStrictEqual([["t1"], ["t1"]]);
  });
});
