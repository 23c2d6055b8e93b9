// Repairs of stored note text that an earlier version wrote wrongly: markers whose opening bracket
// was escaped ("#tag\[Name]"), and markers under their older names ("@deadline[…]"). Both leave
// fenced code blocks and code spans as they are, so code samples that show such text stay intact.
import type { MarkerName } from "./markers";
import { OLDER_MARKERS } from "./older";

/** The notes holding what a repair would rewrite, in the order given, and how many markers in all. */
export interface MarkerScan {
  noteIds: string[];
  tokenCount: number;
}

interface StoredNote {
  id: string;
  content: string;
}

/** The markers that the Markdown writer once stored with an escaped bracket. */
const ESCAPABLE: readonly MarkerName[] = [
  "#tag", "+num", "=sum", "+tnum", "=tsum", "=plan", "!deadline", "@ref", "@secret", "@rel", "#ref", "!status",
];

const quoted = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const escapedMarker = `(${ESCAPABLE.map(quoted).join("|")})\\\\\\[([^\\]]*)\\]`;
const olderMarker = `(${Object.keys(OLDER_MARKERS).map(quoted).join("|")})(?=\\\\?\\[)`;
// A code span is matched first, so that what it holds is never taken for a marker.
const codeSpan = "(`+)[^\\n]*?\\1";
const fenceOpen = /^\s*(`{3,}|~{3,})/;

type Rewrite = (groups: string[]) => string;

/** Rewrites every match of `marker` in a stretch of text outside fences, code spans kept. */
function rewriteStretch(stretch: string, marker: string, rewrite: Rewrite): { text: string; count: number } {
  let count = 0;
  const text = stretch.replace(new RegExp(`${codeSpan}|${marker}`, "g"), (whole: string, ticks: string | undefined, ...rest: unknown[]) => {
    if (ticks !== undefined) return whole;
    count += 1;
    // The arguments after the groups are the offset and the whole text.
    return rewrite(rest.slice(0, -2) as string[]);
  });
  return { text, count };
}

/**
 * Rewrites the markers outside code: fenced blocks (a fence closes at a run of its own character
 * at least as long as the one that opened it) and code spans stay as they are.
 */
function rewriteOutsideCode(text: string, marker: string, rewrite: Rewrite): { text: string; count: number } {
  const out: string[] = [];
  let run: string[] = [];
  let count = 0;
  let fence: RegExp | null = null;
  const flush = () => {
    if (run.length === 0) return;
    const done = rewriteStretch(run.join("\n"), marker, rewrite);
    out.push(done.text);
    count += done.count;
    run = [];
  };
  for (const line of text.split("\n")) {
    if (fence) {
      out.push(line);
      if (fence.test(line)) fence = null;
      continue;
    }
    const open = fenceOpen.exec(line);
    if (!open) {
      run.push(line);
      continue;
    }
    flush();
    out.push(line);
    const opening = open[1]!;
    fence = new RegExp(`^\\s*${quoted(opening[0]!)}{${opening.length},}`);
  }
  flush();
  return { text: out.join("\n"), count };
}

// A backslash before ASCII punctuation goes; the character stays.
const unescapePayload = (payload: string) => payload.replace(/\\([!-/:-@[-`{-~])/g, "$1");

function scan(notes: readonly StoredNote[], count: (content: string) => number): MarkerScan {
  const found = { noteIds: [] as string[], tokenCount: 0 };
  for (const note of notes) {
    const n = note.content ? count(note.content) : 0;
    if (n === 0) continue;
    found.noteIds.push(note.id);
    found.tokenCount += n;
  }
  return found;
}

/** Each escaped marker becomes the marker it stood for; a payload ending in a backslash keeps it. */
export function unescapeMarkersCounted(text: string): { text: string; count: number } {
  return rewriteOutsideCode(text, escapedMarker, ([name = "", payload = ""]) => `${name}[${unescapePayload(payload)}]`);
}

/** The text with its escaped markers repaired; nothing else changes. */
export const unescapeMarkers = (text: string) => unescapeMarkersCounted(text).text;

/** The notes with escaped markers outside code, and how many. */
export const countEscapedMarkers = (notes: readonly StoredNote[]) => scan(notes, (content) => unescapeMarkersCounted(content).count);

/** The older names become the current ones; the bracket, escaped or not, and the payload stay. */
export function convertLegacySigils(text: string): { text: string; count: number } {
  return rewriteOutsideCode(text, olderMarker, ([name = ""]) => OLDER_MARKERS[name] ?? name);
}

/** The notes with markers under their older names outside code, and how many. */
export const countLegacySigils = (notes: readonly StoredNote[]) => scan(notes, (content) => convertLegacySigils(content).count);
