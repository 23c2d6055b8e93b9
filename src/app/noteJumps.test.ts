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
  const screens: (string | null)[] = [];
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
    navigateToHit: (text, occurrence) => log.push(`hit ${text} ${occurrence}`),
    showNoteScreen: () => void screens.push(current),
  });
  return { jump, log, screens };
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
    await jump.toText(noteId("Second"), "10:02\u201311:40", 1);
    expect(log).toEqual(["entry B.", "heading Budget", "hit 10:02\u201311:40 1"]);
  });

  it("take a search hit to its note and select it once the editor settled; a title hit only opens the note", async () => {
    const { jump, log } = jumps(null);
    const hit = { text: "Budget", index: 12, length: 6, matchText: "budget", occurrence: 1 };
    const done = jump.toHit({ noteId: noteId("Second"), hit });
    await vi.advanceTimersByTimeAsync(0);
    expect(log).toEqual(["select Second"]);
    await vi.advanceTimersByTimeAsync(250);
    await done;
    const title = jump.toHit({ noteId: noteId("First"), hit: { ...hit, index: -1 } });
    await vi.runAllTimersAsync();
    await title;
    expect(log).toEqual(["select Second", "hit budget 1", "select First"]);
  });

  it("show the note screen of the selected note before selecting its hit", async () => {
    const { jump, log, screens } = jumps(noteId("Second"));
    await jump.toHit({ noteId: noteId("Second"), hit: { text: "x", index: 0, length: 1, matchText: "x", occurrence: 0 } });
    expect([screens, log]).toStrictEqual([[noteId("Second")], ["hit x 0"]]);
  });
});
