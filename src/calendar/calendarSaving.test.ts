// The calendar's edits through the workspace's save path, against the fake backend.
import { flushPromises } from "@vue/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { dismissToast, toasts } from "../api/toasts";
import { expandState } from "../settings/expandState";
import { installFakeBackend } from "../testing/fakeBackend";
import { note, noteId } from "../testing/notes";
import { createNoteWorkspace } from "../notes/noteWorkspace";
import { saveCalendarEdits } from "./calendarSaving";
import { collectCalendarItems } from "./collectItems";

const log = "# Log\n- !when[2026-10-19] =tsum[00:00]\n  - Fix !when[10:00-11:00]\n  - Call +tnum[00:45]";
const other = "# Other\n- [ ] Renew !when[2026-10-19]";

afterEach(() => {
  for (const toast of [...toasts]) dismissToast(toast.id);
});

describe("saveCalendarEdits", () => {
  it("stores the open note's typing first, writes each note once and reports a stale edit", async () => {
    const backend = installFakeBackend([note("Log", null, 0, { content: log }), note("Other", null, 1, { content: other })]);
    const workspace = createNoteWorkspace(expandState(() => false), { selected: () => {} });
    await workspace.reloadAll();
    await workspace.selectNote(noteId("Log"));
    const { items } = collectCalendarItems(workspace.store.listed.value, new Date(2026, 9, 19), new Map());
    const [fix, call, renew] = items;
    // Typed in the editor and not yet saved: a line below, which leaves the calendar's lines where they were.
    workspace.openNote.value!.content = `${log}\n  - typed +tnum[00:05]`;
    const rebuilt = workspace.restoreVersion.value;

    await saveCalendarEdits(workspace, [
      { item: call!, edit: { kind: "place", date: "2026-10-19", startMin: 660 } },
      { item: renew!, edit: { kind: "done", done: true } },
      // Read before the line was placed: it no longer fits.
      { item: call!, edit: { kind: "unplace" } },
      { item: fix!, edit: { kind: "move", date: "2026-10-19", startMin: 540, endMin: 600, open: false } },
    ]);

    const placed = "# Log\n- !when[2026-10-19] =tsum[01:50]\n  - Fix !when[09:00-10:00]\n  - Call !when[11:00-11:45]\n  - typed +tnum[00:05]";
    expect(backend.calls.filter((c) => c.name === "update_note").map((c) => c.args)).toStrictEqual([
      { id: noteId("Log"), title: "Log", content: `${log}\n  - typed +tnum[00:05]` },
      { id: noteId("Log"), title: "Log", content: placed },
      { id: noteId("Other"), title: "Other", content: "# Other\n- [x] Renew !when[2026-10-19]" },
    ]);
    // The open editor is rebuilt from the written text, and the list holds it too.
    expect([workspace.openNote.value!.content, workspace.restoreVersion.value, workspace.store.get(noteId("Log"))!.content]).toStrictEqual([placed, rebuilt + 1, placed]);
    expect(toasts.map((toast) => [toast.context, toast.kind, toast.message])).toStrictEqual([
      ["calendar", "info", "That line has changed since the calendar read it. Nothing was written; the calendar now shows the note as it is."],
    ]);
  });
});

describe("calendar edits of one note made at once", () => {
  /** The backend with the Log note, whose writes land only when the test lets each go. */
  async function slowWrites() {
    const backend = installFakeBackend([note("Log", null, 0, { content: log })]);
    const answer = window.__tsl.invoke;
    const waiting: (() => void)[] = [];
    window.__tsl = {
      ...window.__tsl,
      invoke: async (name, args) => {
        if (name === "update_note") await new Promise<void>((land) => waiting.push(land));
        return answer(name, args);
      },
    };
    const workspace = createNoteWorkspace(expandState(() => false), { selected: () => {} });
    await workspace.reloadAll();
    const [fix, call] = collectCalendarItems(workspace.store.listed.value, new Date(2026, 9, 19), new Map()).items;
    const stored = () => backend.notes().find((n) => n.id === noteId("Log"))!.content;
    return { backend, workspace, fix: fix!, call: call!, waiting, stored };
  }

  it("are applied one after the other, each on the text the last one stored", async () => {
    const { backend, workspace, fix, call, waiting, stored } = await slowWrites();
    const moved = saveCalendarEdits(workspace, [{ item: fix, edit: { kind: "move", date: "2026-10-19", startMin: 540, endMin: 600, open: false } }]);
    const placed = saveCalendarEdits(workspace, [{ item: call, edit: { kind: "place", date: "2026-10-19", startMin: 660 } }]);
    await vi.waitUntil(() => waiting.length > 0);
    // The second waits for the first to land before it reads the note.
    await flushPromises();
    expect(waiting).toHaveLength(1);
    waiting.shift()!();
    await vi.waitUntil(() => waiting.length > 0);
    waiting.shift()!();
    await Promise.all([moved, placed]);
    expect(backend.calls.filter((c) => c.name === "update_note")).toHaveLength(2);
    expect(stored()).toBe("# Log\n- !when[2026-10-19] =tsum[01:45]\n  - Fix !when[09:00-10:00]\n  - Call !when[11:00-11:45]");
    expect(toasts).toStrictEqual([]);
  });

  it("go on after a write that failed, on the text that is stored", async () => {
    const { backend, workspace, fix, call, waiting, stored } = await slowWrites();
    backend.failNext.set("update_note", "Vault is locked");
    const moved = saveCalendarEdits(workspace, [{ item: fix, edit: { kind: "move", date: "2026-10-19", startMin: 540, endMin: 600, open: false } }]);
    const placed = saveCalendarEdits(workspace, [{ item: call, edit: { kind: "place", date: "2026-10-19", startMin: 660 } }]);
    await vi.waitUntil(() => waiting.length > 0);
    waiting.shift()!();
    await expect(moved).rejects.toThrow("Vault is locked");
    await vi.waitUntil(() => waiting.length > 0);
    waiting.shift()!();
    await placed;
    expect(stored()).toBe("# Log\n- !when[2026-10-19] =tsum[01:45]\n  - Fix !when[10:00-11:00]\n  - Call !when[11:00-11:45]");
  });
});
