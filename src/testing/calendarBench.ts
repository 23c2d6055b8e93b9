// The calendar model's benchmark in the page: builds a vault of generated logs and times the
// model over it beside one pass of the note syntax's stored-text reader over the same texts.
// Built on its own (vite.calendar-bench.config.ts) and handed to the page by the benchmark; the
// application never loads it.
import type { Note } from "../api/commands/notes";
import { collectCalendarItems } from "../calendar/collectItems";
import { findStoredMarkers } from "../syntax";
import { note } from "./notes";

// One note of a working log: headed days, timed entries, durations, tasks and deadlines, prose.
function logText(seed: number): string {
  const day = 1 + (seed % 28);
  const date = `2026-10-${String(day).padStart(2, "0")}`;
  return [
    `# Log ${seed}`,
    "",
    `Notes on the project #tag[p${seed % 40}], written as the work went.`,
    "",
    `## Day !when[${date}]`,
    `- !when[${date}] =tsum[03:15]`,
    `  - Fix the **rounding** in report ${seed} !when[09:00-10:30]`,
    `  - Call with the client @kelto[title=Acme|id=${seed}] +tnum[00:45]`,
    `  - [ ] Review the change !when[11:00-11:30] !status[in-progress]`,
    `  - Evening !when[22:00-23:00]`,
    `- [ ] Send the invoice !deadline[${date}T17:00]`,
    `- Plan the next step !deadline[2026-11]`,
    "",
    "Some more prose about what was done and what remains, long enough to look like a note.",
    "```",
    `- !when[${date}T09:00] inside code`,
    "```",
  ].join("\n");
}

/** `count` generated notes, under a few roots. */
export function benchNotes(count: number): Note[] {
  return Array.from({ length: count }, (_, i) => note(`n${i}`, i < 10 ? null : `n${i % 10}`, i, { content: logText(i), tags: [`t${i % 5}`] }));
}

function median(runs: number[]): number {
  const sorted = [...runs].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

/** Median milliseconds of the model and of the reader's pass over `count` notes, taken in turns. */
export function measure(count: number, runs: number): { model: number; reader: number; items: number } {
  const notes = benchNotes(count);
  const tags = new Map(Array.from({ length: 5 }, (_, i) => [`t${i}`, `tag${i}`]));
  const now = new Date(2026, 9, 15, 12);
  const items = collectCalendarItems(notes, now, tags).items.length;
  const model: number[] = [];
  const reader: number[] = [];
  // Each run times both, one after the other, so that neither is measured alone in a quiet heap.
  for (let i = 0; i < runs; i += 1) {
    let start = performance.now();
    collectCalendarItems(notes, now, tags);
    model.push(performance.now() - start);
    start = performance.now();
    for (const n of notes) findStoredMarkers(n.content);
    reader.push(performance.now() - start);
  }
  return { model: median(model), reader: median(reader), items };
}
