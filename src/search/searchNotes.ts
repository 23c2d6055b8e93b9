// The search trail run over the note list: each step keeps the notes that pass it and the steps
// before it, and a term step may narrow within the lines the step before found. Hits carry their
// places on the note's own text, whatever lower-casing does to its length.
import type { Note } from "../api/commands/notes";
import { deadlineDue, parseDeadline } from "../syntax";
import { displayText } from "./displayText";
import { countOccurrencesBefore, type OccurrenceQuery } from "./occurrences";

export type SearchScope = "full" | "title" | "content" | "hits";

export type SearchStep =
  | { kind: "term"; scope: SearchScope; term: string }
  | { kind: "recents"; days: number }
  | { kind: "action_points_unchecked" }
  | { kind: "conflicts" }
  | { kind: "deadline"; mode: "upcoming" | "overdue"; days?: number };

export interface SearchHit {
  text: string;
  /** -1 for the title; else where the hit's line begins in the note's text. */
  index: number;
  length: number;
  /** What the editor looks for, case-insensitively. */
  matchText: string;
  /** How many earlier occurrences of matchText the text holds before the one meant. */
  occurrence: number;
}

export interface SearchResult {
  matchedIds: Set<string>;
  visibleIds: Set<string>;
  autoExpandIds: Set<string>;
  hitsByNoteId: Map<string, SearchHit[]>;
}

interface Line {
  start: number;
  raw: string;
  lower: string;
}

interface Prepared {
  title: string;
  content: string;
  lowerTitle: string;
  /**
   * The lower-cased text while it keeps the text's length (nearly always), so that its offsets
   * are the text's own; null when lower-casing lengthened a letter ("İ").
   */
  lower: string | null;
  /** The text's lines, split when a step first needs them. */
  lines: () => Line[];
  hasOpenTask: () => boolean;
  /** The unfinished-task hits, found when first asked. */
  taskHits: () => readonly SearchHit[];
  /** The last term's content hits: typing elsewhere searches this text again for nothing. */
  termHits: { term: string; hits: readonly SearchHit[] } | null;
  /** The last trail's outcome for this text: a save elsewhere runs no step here again. */
  outcome: Outcome | null;
}

interface Outcome {
  steps: readonly SearchStep[];
  conflictIds: ReadonlySet<string>;
  hits: SearchHit[] | null;
}

function splitLines(content: string): Line[] {
  let start = 0;
  return content.split("\n").map((raw) => {
    const line = { start, raw, lower: raw.toLowerCase() };
    start += raw.length + 1;
    return line;
  });
}

const openTask = /^[ \t]*[-*] \[ \]/;
const statusChip = /!status\\?\[([^\]]+)\]/;
const chipToken = /(?:\+num|=sum|\+tnum|=tsum|=plan|@ref|@rel|#ref|#tag|@secret|!status)\\?\[[^\]]*\]/;
const deadlineChip = /!deadline\\?\[([^\]]+)\]/g;
const dayMs = 86_400_000;

const isOpenTask = (line: string) => openTask.test(line) && !statusChip.test(line);

/** Non-overlapping occurrences of `term` in `text`. */
function count(text: string, term: string): number {
  let found = 0;
  for (let at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + term.length)) found += 1;
  return found;
}

/**
 * The lower-cased texts of each note, kept while its title and text stay the same: one entry per
 * note, replaced when it changes, so two saves within one second never share an entry.
 */
export function createSearchCache() {
  const entries = new Map<string, Prepared>();
  function prepare(note: Note): Prepared {
    const held = entries.get(note.id);
    if (held && held.title === note.title && held.content === note.content) return held;
    // A term search reads the whole lower-cased text; only the other steps want its lines.
    const lower = note.content.toLowerCase();
    let lines: Line[] | null = null;
    let openTask: boolean | null = null;
    let tasks: readonly SearchHit[] | null = null;
    const prepared: Prepared = {
      title: note.title,
      content: note.content,
      lowerTitle: note.title.toLowerCase(),
      lower: lower.length === note.content.length ? lower : null,
      lines: () => (lines ??= splitLines(note.content)),
      hasOpenTask: () => (openTask ??= prepared.lines().some((line) => isOpenTask(line.raw))),
      taskHits: () => (tasks ??= taskHits(prepared.lines())),
      termHits: null,
      outcome: null,
    };
    entries.set(note.id, prepared);
    return prepared;
  }
  /** Notes no longer listed leave the cache. */
  function keepOnly(ids: ReadonlySet<string>): void {
    for (const id of entries.keys()) if (!ids.has(id)) entries.delete(id);
  }
  // The last search, which the next one patches where only some notes changed.
  let lastSearch: LastSearch | null = null;
  return {
    prepare,
    keepOnly,
    size: () => entries.size,
    last: () => lastSearch,
    remember: (search: LastSearch) => void (lastSearch = search),
  };
}

interface LastSearch {
  notes: readonly Note[];
  steps: readonly SearchStep[];
  conflictIds: ReadonlySet<string>;
  result: SearchResult;
}

export type SearchCache = ReturnType<typeof createSearchCache>;

function titleHit(note: Note, prepared: Prepared, term: string): SearchHit | null {
  return prepared.lowerTitle.includes(term) ? { text: note.title, index: -1, length: term.length, matchText: term, occurrence: 0 } : null;
}

function contentHits(prepared: Prepared, term: string): readonly SearchHit[] {
  if (prepared.termHits?.term !== term) prepared.termHits = { term, hits: freshContentHits(prepared, term) };
  return prepared.termHits.hits;
}

function freshContentHits(prepared: Prepared, term: string): SearchHit[] {
  if (prepared.lower === null) return lineHits(prepared, term);
  const { content, lower } = prepared;
  const hits: SearchHit[] = [];
  let occurrence = 0;
  let lineStart = -1;
  // A term holds no line feed, so an occurrence never spans two lines.
  for (let at = lower.indexOf(term); at >= 0; at = lower.indexOf(term, at + term.length), occurrence += 1) {
    const start = lower.lastIndexOf("\n", at) + 1;
    if (start === lineStart) continue;
    lineStart = start;
    const end = content.indexOf("\n", start);
    hits.push({ text: displayText(content.slice(start, end < 0 ? content.length : end)), index: start, length: term.length, matchText: term, occurrence });
  }
  return hits;
}

/** The same hits line by line, where lower-casing moved the offsets. */
function lineHits(prepared: Prepared, term: string): SearchHit[] {
  const hits: SearchHit[] = [];
  let occurrence = 0;
  for (const line of prepared.lines()) {
    const inLine = count(line.lower, term);
    if (inLine === 0) continue;
    hits.push({ text: displayText(line.raw), index: line.start, length: term.length, matchText: term, occurrence });
    occurrence += inLine;
  }
  return hits;
}

function taskMatchText(text: string): string {
  const segments = text
    .split(new RegExp(chipToken.source, "g"))
    .map((part) => part.trim())
    .filter((part) => part !== "");
  const longest = segments.reduce<string | null>((best, part) => (best === null || part.length > best.length ? part : best), null);
  return longest ?? (text === "" ? "[ ]" : text);
}

/**
 * Each task line's hit, numbering its text's occurrences over the lines before it: every task's
 * text counted in one pass over the note's lines.
 */
function taskHits(lines: readonly Line[]): SearchHit[] {
  const hits: SearchHit[] = [];
  const queries: OccurrenceQuery[] = [];
  const starts: number[] = [];
  let start = 0;
  for (const line of lines) {
    starts.push(start);
    start += line.lower.length + 1;
  }
  lines.forEach((line, at) => {
    if (!isOpenTask(line.raw)) return;
    const text = displayText(line.raw) || line.raw.trim();
    const matchText = taskMatchText(text);
    queries.push({ pattern: matchText.toLowerCase(), before: starts[at]! });
    hits.push({ text, index: line.start, length: line.raw.length, matchText, occurrence: 0 });
  });
  if (hits.length === 0) return hits;
  // A task's text holds no line feed, so counting across the joined lines counts line by line.
  const joined = lines.map((line) => line.lower).join("\n");
  countOccurrencesBefore(joined, queries).forEach((found, at) => (hits[at]!.occurrence = found));
  return hits;
}

function deadlineHits(prepared: Prepared, step: Extract<SearchStep, { kind: "deadline" }>, now: number): SearchHit[] {
  const hits: SearchHit[] = [];
  for (const line of prepared.lines()) {
    for (const match of line.raw.matchAll(deadlineChip)) {
      const value = parseDeadline(match[1].trim());
      if (!value) continue;
      const days = (deadlineDue(value).getTime() - now) / dayMs;
      const due = step.mode === "overdue" ? days < 0 : days >= 0 && days <= (step.days ?? 0);
      if (!due) continue;
      hits.push({ text: displayText(line.raw), index: line.start, length: match[1].length, matchText: match[1], occurrence: 0 });
      break;
    }
  }
  return hits;
}

function termStep(note: Note, prepared: Prepared, step: Extract<SearchStep, { kind: "term" }>, current: SearchHit[] | null) {
  const term = step.term.toLowerCase();
  const title = step.scope === "content" ? null : titleHit(note, prepared, term);
  const content = step.scope === "title" ? [] : contentHits(prepared, term);
  let hits = title ? [title, ...content] : [...content];
  if (step.scope === "hits") {
    const places = new Set((current ?? []).map((hit) => hit.index));
    hits = hits.filter((hit) => places.has(hit.index));
  }
  return hits;
}

export interface SearchContext {
  cache: SearchCache;
  conflictIds: ReadonlySet<string>;
  now: number;
}

/** Steps whose outcome for a note depends on its title and text alone (and the conflict set). */
const textOnly = (step: SearchStep) => step.kind === "term" || step.kind === "action_points_unchecked" || step.kind === "conflicts";

/** The hits a note keeps after every step in order, or null when a step drops it. */
function noteHits(note: Note, steps: readonly SearchStep[], context: SearchContext, reuse: boolean): SearchHit[] | null {
  const prepared = context.cache.prepare(note);
  const held = prepared.outcome;
  if (reuse && held && held.steps === steps && held.conflictIds === context.conflictIds) return held.hits;
  const hits = runSteps(note, prepared, steps, context);
  // The title first, then down the text; a stable sort keeps the rest as found.
  hits?.sort((a, b) => (a.index === -1 ? -1 : b.index === -1 ? 1 : a.index - b.index));
  prepared.outcome = { steps, conflictIds: context.conflictIds, hits };
  return hits;
}

/** The hits a note keeps after every step, or null when a step drops it. */
function runSteps(note: Note, prepared: Prepared, steps: readonly SearchStep[], context: SearchContext): SearchHit[] | null {
  let hits: SearchHit[] | null = null;
  for (const step of steps) {
    switch (step.kind) {
      case "term":
        hits = termStep(note, prepared, step, hits);
        if (hits.length === 0) return null;
        break;
      case "recents":
        if (context.now - Date.parse(note.updated_at) > step.days * dayMs) return null;
        break;
      case "conflicts":
        if (!context.conflictIds.has(note.id)) return null;
        break;
      case "action_points_unchecked":
        if (!prepared.hasOpenTask()) return null;
        hits = [...prepared.taskHits()];
        break;
      case "deadline":
        hits = deadlineHits(prepared, step, context.now);
        if (hits.length === 0) return null;
        break;
    }
  }
  return hits ?? [];
}

export function searchNotes(notes: readonly Note[], steps: readonly SearchStep[], context: SearchContext): SearchResult {
  // Steps that read the clock or the note's times are run again for every note each time.
  const reuse = steps.every(textOnly);
  const result = (reuse ? patchedResult(notes, steps, context) : null) ?? fullResult(notes, steps, context, reuse);
  context.cache.remember({ notes, steps, conflictIds: context.conflictIds, result });
  return result;
}

/**
 * The last result with the notes that changed since it found again, when the list holds the same
 * notes in the same places and under the same parents and each kept or lost its match as it was:
 * a save costs its own note. Null when the whole list must be searched.
 */
function patchedResult(notes: readonly Note[], steps: readonly SearchStep[], context: SearchContext): SearchResult | null {
  const last = context.cache.last();
  if (!last || last.steps !== steps || last.conflictIds !== context.conflictIds || last.notes.length !== notes.length) return null;
  let hitsByNoteId: Map<string, SearchHit[]> | null = null;
  for (let at = 0; at < notes.length; at += 1) {
    const note = notes[at]!;
    const before = last.notes[at]!;
    if (note === before) continue;
    if (note.id !== before.id || note.parent_id !== before.parent_id) return null;
    const hits = noteHits(note, steps, context, true);
    if ((hits !== null) !== last.result.matchedIds.has(note.id)) return null;
    if (hits === null) continue;
    // Setting a key already held keeps its place, so the order stays the list's.
    hitsByNoteId ??= new Map(last.result.hitsByNoteId);
    hitsByNoteId.set(note.id, hits);
  }
  return { ...last.result, hitsByNoteId: hitsByNoteId ?? last.result.hitsByNoteId };
}

function fullResult(notes: readonly Note[], steps: readonly SearchStep[], context: SearchContext, reuse: boolean): SearchResult {
  const byId = new Map(notes.map((note) => [note.id, note]));
  const result: SearchResult = { matchedIds: new Set(), visibleIds: new Set(), autoExpandIds: new Set(), hitsByNoteId: new Map() };
  for (const note of notes) {
    const hits = noteHits(note, steps, context, reuse);
    if (hits === null) continue;
    result.matchedIds.add(note.id);
    result.visibleIds.add(note.id);
    result.hitsByNoteId.set(note.id, hits);
    for (let parent = note.parent_id; parent !== null && !result.autoExpandIds.has(parent); parent = byId.get(parent)?.parent_id ?? null) {
      result.autoExpandIds.add(parent);
      result.visibleIds.add(parent);
    }
  }
  context.cache.keepOnly(new Set(byId.keys()));
  return result;
}
