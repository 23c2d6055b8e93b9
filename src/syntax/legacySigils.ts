// Repairs of stored note text that an earlier version wrote wrongly: markers whose opening bracket
// was escaped ("#tag\[Name]"), and markers under their older names ("@deadline[…]"). A repair
// changes a marker only, a marker lies on one line, and code (fenced, indented, code spans) stays
// as it is, so that code samples and the prose around a marker are never rewritten.
import { codeRanges } from "./codeRanges";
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
// The payload as the writer escaped it: no bracket but an escaped one, no line break; a last
// backslash before the "]" stays with the payload.
const escapedMarker = new RegExp(`(${ESCAPABLE.map(quoted).join("|")})\\\\\\[((?:[^[\\]\\\\\\n]|\\\\[^\\]\\n])*\\\\?)\\]`, "g");
// An older name counts where a bracket, escaped or not, opens after it and closes on its line.
const olderMarker = new RegExp(`(${Object.keys(OLDER_MARKERS).map(quoted).join("|")})(?=\\\\?\\[[^\\]\\n]*\\])`, "g");

type Rewrite = (groups: string[]) => string;

/** Rewrites every match of `marker` that lies wholly outside code. */
function rewriteOutsideCode(text: string, marker: RegExp, rewrite: Rewrite): { text: string; count: number } {
  const code = codeRanges(text);
  let next = 0;
  let count = 0;
  const rewritten = text.replace(marker, (whole: string, ...rest: unknown[]) => {
    // The arguments after the groups are the offset and the whole text.
    const from = rest.at(-2) as number;
    const to = from + whole.length;
    while (next < code.length && code[next]!.to <= from) next += 1;
    if (next < code.length && code[next]!.from < to) return whole;
    count += 1;
    return rewrite(rest.slice(0, -2) as string[]);
  });
  return { text: rewritten, count };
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
