import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { note, noteId } from "../testing/notes";
import { createNoteJumps } from "./noteJumps";

const card = (alias: string) => ["***", `### Someone #ref[alias=${alias}]`, "***"].join("\n\n");
const notes = [
  note("First", null, 0, { content: card("A.") }),
  note("Second", null, 1, { content: `${card("A.")}\n\n${card("B.")}\n\n# Budget` }),
];

function jumps(selected: string | null) {
  const log: string[] = [];
  let current = selected;
  const jump = createNoteJumps({
    notes: () => notes,
    selectedId: () => current,
    byHistoryId: (historyId) => notes.find((n) => n.history_id === historyId),
    select: async (id) => {
      log.push(`select ${id === noteId("First") ? "First" : "Second"}`);
      current = id;
    },
    scrollToRefEntry: (alias) => log.push(`entry ${alias}`),
    scrollToHeading: (heading) => log.push(`heading ${heading}`),
    scrollToHit: (text, occurrence) => log.push(`hit ${text} ${occurrence}`),
  });
  return { jump, log };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the jumps of mentions and relations", () => {
  it("take an ambiguous alias to its first entry in list order, and scroll after the editor settled", async () => {
    const { jump, log } = jumps(null);
    const done = jump.toEntry("A.");
    await vi.advanceTimersByTimeAsync(0);
    expect(log).toEqual(["select First"]);
    await vi.advanceTimersByTimeAsync(250);
    await done;
    expect(log).toEqual(["select First", "entry A."]);
  });

  it("scroll at once within the selected note, and do nothing for an unknown target", async () => {
    const { jump, log } = jumps(noteId("Second"));
    await jump.toEntry("B.");
    await jump.toEntry("Z.");
    await jump.toRelated("f".repeat(32), "Budget");
    await jump.toRelated(noteId("Second"), "Budget");
    await jump.toRelated(noteId("Second"), null);
    await jump.toHit(noteId("Second"), "10:02\u201311:40", 1);
    expect(log).toEqual(["entry B.", "heading Budget", "hit 10:02\u201311:40 1"]);
  });
});
