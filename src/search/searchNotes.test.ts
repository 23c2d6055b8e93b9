import { describe, expect, it } from "vitest";
import type { Note } from "../api/commands/notes";
import { note, noteId } from "../testing/notes";
import { createSearchCache, searchNotes, type SearchStep } from "./searchNotes";

const now = new Date(2026, 4, 20, 15, 30).getTime();

function run(notes: Note[], steps: SearchStep[], conflictIds: string[] = [], cache = createSearchCache()) {
  return searchNotes(notes, steps, { cache, conflictIds: new Set(conflictIds), now });
}
const term = (scope: "full" | "title" | "content" | "hits", text: string): SearchStep => ({ kind: "term", scope, term: text });
const hitsOf = (notes: Note[], steps: SearchStep[], name: string) =>
  run(notes, steps).hitsByNoteId.get(noteId(name))?.map(({ text, index, occurrence }) => ({ text, index, occurrence }));

describe("term steps", () => {
  const notes = [
    note("Garden", null, 0, { content: "plant tomatoes and basil\nbasil only\ntomatoes only" }),
    note("Kitchen", null, 1, { content: "tomatoes\n\nbasil" }),
  ];

  it.each([
    // Hits narrows to the lines the step before found: one line holds both words.
    ["full then hits", [term("full", "tomatoes"), term("hits", "basil")], ["Garden"], [{ text: "plant tomatoes and basil", index: 0, occurrence: 0 }]],
    // Content searches the whole note afresh and lists the lines of the second word.
    ["full then content", [term("full", "tomatoes"), term("content", "BASIL")], ["Garden", "Kitchen"], [
      { text: "plant tomatoes and basil", index: 0, occurrence: 0 },
      { text: "basil only", index: 25, occurrence: 1 },
    ]],
    ["hits with nothing to narrow", [{ kind: "recents", days: 3650 }, term("hits", "basil")], [], undefined],
  ])("%s", (_name, steps, matched, gardenHits) => {
    const result = run(notes, steps as SearchStep[]);
    expect([...result.matchedIds]).toStrictEqual((matched as string[]).map(noteId));
    expect(hitsOf(notes, steps as SearchStep[], "Garden")).toStrictEqual(gardenHits);
  });

  // "İ" lower-cases to two code units: a place taken on the lower-cased text would be off by one.
  it.each(["İ", "I"])("numbers occurrences without overlap, one hit per line, positions on the note's own text (%s)", (first) => {
    const text = `${first} aaa aaa aaa\naaaa aa\n**aa** end`;
    expect(hitsOf([note("N", null, 0, { content: text })], [term("content", "aa")], "N")).toStrictEqual([
      { text: `${first} aaa aaa aaa`, index: 0, occurrence: 0 },
      { text: "aaaa aa", index: 14, occurrence: 3 },
      { text: "aa end", index: 22, occurrence: 6 },
    ]);
  });

  it("puts the title hit first and keeps a title hit through hits only when the step before had one", () => {
    const notes = [note("Basil", null, 0, { content: "sweet basil" })];
    expect(hitsOf(notes, [term("full", "basil")], "Basil")?.map((hit) => hit.index)).toStrictEqual([-1, 0]);
    expect(hitsOf(notes, [term("content", "sweet"), term("hits", "basil")], "Basil")?.map((hit) => hit.index)).toStrictEqual([0]);
  });
});

describe("quick filters", () => {
  it.each([
    ["an open task", "- [ ] buy milk", true],
    ["an open task with a status", "- [ ] buy milk !status[done]", false],
    ["an escaped status", "* [ ] buy milk !status\\[deferred]", false],
    ["a checked box", "- [x] buy milk", false],
    ["a box behind a plus bullet", "+ [ ] buy milk", false],
    ["a box behind a number", "1. [ ] buy milk", false],
  ])("unfinished tasks: %s", (_name, line, kept) => {
    expect(run([note("N", null, 0, { content: `intro\n${line}` })], [{ kind: "action_points_unchecked" }]).matchedIds.has(noteId("N"))).toBe(kept);
  });

  it("gives a task hit the main text between chips and the occurrences before its line", () => {
    const content = "call Anna\n- [ ] call Anna #tag[work] +num[2]";
    expect(run([note("N", null, 0, { content })], [{ kind: "action_points_unchecked" }]).hitsByNoteId.get(noteId("N"))).toStrictEqual([
      { text: "call Anna #tag[work] +num[2]", index: 10, length: 34, matchText: "call Anna", occurrence: 1 },
    ]);
  });

  it.each<[string, string, [string, number][]]>([
    ["the same task line again and again", "- [ ] tea\n- [ ] tea\n- [ ] tea", [["tea", 0], ["tea", 1], ["tea", 2]]],
    ["twice in one earlier line, in another case", "Milk or MILK\n- [ ] milk", [["milk", 2]]],
    ["occurrences that overlap count once", "aaa\n- [ ] aa", [["aa", 1]]],
    ["two texts taking turns", "- [ ] tea\n- [ ] milk\n- [ ] tea\ntea", [["tea", 0], ["milk", 0], ["tea", 1]]],
    ["a text inside another task's", "- [ ] tea time\n- [ ] tea", [["tea time", 0], ["tea", 1]]],
    ["after a letter that lower-casing lengthens", "İİ tea\n- [ ] tea", [["tea", 1]]],
  ])("numbers task hits by the occurrences before them: %s", (_name, content, expected) => {
    const hits = run([note("N", null, 0, { content })], [{ kind: "action_points_unchecked" }]).hitsByNoteId.get(noteId("N"));
    expect(hits?.map(({ matchText, occurrence }) => [matchText, occurrence])).toStrictEqual(expected);
  });

  it.each([
    // A date alone means midnight: today's is already past at 15:30.
    ["today's date", "!deadline[2026-05-20]", [false, true]],
    ["today at a later minute", "!deadline[2026-05-20T18:00]", [true, false]],
    ["today at an earlier minute", "!deadline[2026-05-20T09:00]", [false, true]],
    ["within the days", "!deadline[2026-05-27]", [true, false]],
    ["past the days", "!deadline[2026-06-20]", [false, false]],
    ["a month", "!deadline[2026-05]", [false, true]],
    ["an unknown form, then a dated one", "!deadline[next week] !deadline\\[2026-05-21]", [true, false]],
  ])("deadline: %s gives [upcoming, overdue]", (_name, chips, expected) => {
    const notes = [note("N", null, 0, { content: `- pay ${chips}` })];
    const matches = (mode: "upcoming" | "overdue") => run(notes, [{ kind: "deadline", mode, days: 7 }]).matchedIds.has(noteId("N"));
    expect([matches("upcoming"), matches("overdue")]).toStrictEqual(expected);
  });

  it("keeps recently edited notes and notes with a conflict, and opens the ancestors of a match", () => {
    const notes = [
      note("Root", null, 0, { updated_at: "2020-01-01T00:00:00Z" }),
      note("Mid", "Root", 0, { updated_at: "2020-01-01T00:00:00Z" }),
      note("Leaf", "Mid", 0, { updated_at: new Date(now - 2 * 86_400_000).toISOString() }),
    ];
    const recent = run(notes, [{ kind: "recents", days: 3 }]);
    expect([[...recent.matchedIds], [...recent.autoExpandIds].sort(), [...recent.visibleIds].sort()]).toStrictEqual([
      [noteId("Leaf")],
      [noteId("Mid"), noteId("Root")].sort(),
      [noteId("Leaf"), noteId("Mid"), noteId("Root")].sort(),
    ]);
    expect([...run(notes, [{ kind: "conflicts" }], [noteId("Mid")]).matchedIds]).toStrictEqual([noteId("Mid")]);
  });
});

describe("the cache", () => {
  it("follows a second save within the same second and holds one entry per note", () => {
    const cache = createSearchCache();
    const stamp = "2026-05-20T13:30:00Z";
    const first = note("N", null, 0, { content: "old words", updated_at: stamp });
    expect(run([first], [term("full", "new")], [], cache).matchedIds.size).toBe(0);
    const second = { ...first, content: "new words" };
    expect(run([second], [term("full", "new")], [], cache).matchedIds.size).toBe(1);
    expect(run([second, note("M", null, 1)], [term("full", "old")], [], cache).matchedIds.size).toBe(0);
    expect(cache.size()).toBe(2);
    run([second], [term("full", "new")], [], cache);
    expect(cache.size()).toBe(1);
  });
  it.each<[string, SearchStep]>([
    ["unfinished tasks", { kind: "action_points_unchecked" }],
    ["a term", { kind: "term", scope: "full", term: "tea" }],
  ])("finds again only the notes a save changed, in the same order (%s)", (_name, step) => {
    const cache = createSearchCache();
    const kept = note("A", null, 0, { content: "- [ ] tea\n- [ ] tea" });
    const saved = note("B", null, 1, { content: "- [ ] tea" });
    const before = run([kept, saved], [step], [], cache).hitsByNoteId;
    const after = run([kept, { ...saved, content: "- [ ] tea\n- [ ] more tea" }], [step], [], cache).hitsByNoteId;
    after.get(kept.id)!.forEach((hit, at) => expect(hit).toBe(before.get(kept.id)![at]));
    expect(after.get(saved.id)!.map((hit) => hit.index)).toStrictEqual([0, 10]);
    expect(after).toStrictEqual(run([kept, { ...saved, content: "- [ ] tea\n- [ ] more tea" }], [step]).hitsByNoteId);
  });

  // Each save is searched against the list before it with one cache, as the page does, and must
  // answer what a search of the new list from nothing answers; where the save changed only its own
  // note's hits, the sets of notes shown are the ones shown before.
  it.each<[string, (notes: Note[]) => Note[], boolean]>([
    ["a text that keeps its match", (notes) => notes.map((n, at) => (at === 1 ? { ...n, content: "- [ ] tea\n- [ ] more tea" } : n)), true],
    ["a text change elsewhere in the note only", (notes) => notes.map((n, at) => (at === 2 ? { ...n, content: "- [ ] nothing" } : n)), true],
    ["a note that loses its match", (notes) => notes.map((n, at) => (at === 1 ? { ...n, content: "coffee" } : n)), false],
    ["a note that comes to match", (notes) => notes.map((n, at) => (at === 2 ? { ...n, content: "- [ ] tea at last" } : n)), false],
    ["a note moved under another", (notes) => notes.map((n, at) => (at === 1 ? { ...n, parent_id: notes[2]!.id } : n)), false],
    ["a note added", (notes) => [...notes, note("D", null, 3, { content: "- [ ] tea" })], false],
    ["the same list again", (notes) => [...notes], true],
  ])("patches the last result for a save where it can: %s", (_name, save, kept) => {
    const notes = [note("A", null, 0, { content: "- [ ] tea" }), note("B", "A", 1, { content: "- [ ] tea\n- [ ] tea" }), note("C", null, 2, { content: "- [ ] none" })];
    const conflictIds = new Set<string>();
    for (const steps of [[term("full", "tea")], [{ kind: "action_points_unchecked" } as SearchStep, term("hits", "tea")]]) {
      const cache = createSearchCache();
      const context = { cache, conflictIds, now };
      const before = searchNotes(notes, steps, context);
      const saved = save(notes);
      const after = searchNotes(saved, steps, context);
      expect(after).toStrictEqual(searchNotes(saved, steps, { cache: createSearchCache(), conflictIds, now }));
      expect(after.visibleIds === before.visibleIds).toBe(kept);
    }
  });
});
