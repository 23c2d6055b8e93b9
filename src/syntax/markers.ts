// The inline markers: their names, and the readers that find them in one text (a text node of
// the parsed Markdown, or one line of the stored text).
import { parsePlan } from "./plan";
import { parseWhen } from "./when";

/** Every marker by the text that opens it: sigil and name. */
export const MARKER_NAMES = [
  "#tag",
  "#ref",
  "@ref",
  "@rel",
  "@secret",
  "!deadline",
  "!when",
  "!status",
  "+num",
  "=sum",
  "+tnum",
  "=tsum",
  "=plan",
  "@kelto",
] as const;
export type MarkerName = (typeof MARKER_NAMES)[number];

/** The rich editor's node of each marker; "@kelto" stays text. */
export const MARKER_NODES: Record<MarkerName, string | null> = {
  "#tag": "tag_chip",
  "#ref": "ref_entry",
  "@ref": "ref_chip",
  "@rel": "rel_chip",
  "@secret": "secret_chip",
  "!deadline": "deadline_chip",
  "!when": "when_chip",
  "!status": "status_chip",
  "+num": "num_chip",
  "=sum": "sum_chip",
  "+tnum": "tnum_chip",
  "=tsum": "tsum_chip",
  "=plan": "plan_chip",
  "@kelto": null,
};

/** The markers that the inline readers turn into chips ("#ref" only ends an entry heading). */
export type InlineMarkerName = Exclude<MarkerName, "#ref" | "@kelto">;

export interface InlineMarker {
  name: InlineMarkerName;
  payload: string;
  /** The marker's whole text is text.slice(from, to). */
  from: number;
  to: number;
}

/** Text kept as it is, and markers, in their order. */
export type InlinePiece = string | InlineMarker;

interface Reader {
  name: InlineMarkerName;
  payload: string;
  valid?: (payload: string) => boolean;
}

const anyPayload = "[^\\]]+";
const readers: Reader[] = [
  { name: "#tag", payload: anyPayload },
  { name: "@ref", payload: anyPayload },
  { name: "@rel", payload: "[^\\]]*" },
  { name: "!deadline", payload: anyPayload },
  { name: "!when", payload: "[^\\]]*", valid: (p) => parseWhen(p) !== null },
  { name: "@secret", payload: anyPayload },
  { name: "+num", payload: "-?\\d+(?:\\.\\d+)?" },
  { name: "=sum", payload: "-?\\d+(?:\\.\\d+)?" },
  { name: "+tnum", payload: "\\d{2,}:[0-5]\\d" },
  { name: "=tsum", payload: "\\d{2,}:[0-5]\\d" },
  { name: "=plan", payload: "[^\\]\\n]*", valid: (p) => parsePlan(p) !== null },
  { name: "!status", payload: anyPayload },
];

function escapeName(name: string): string {
  return name.replace("+", "\\+");
}

export interface ReadOptions {
  /** Accept "\[" for the opening bracket (the stored text's escaped form). "@rel" always does. */
  escapedOpen?: boolean;
  /** Accept "\]" for the closing bracket too. */
  escapedClose?: boolean;
  /** Only these markers. */
  names?: readonly InlineMarkerName[];
}

function compile(reader: Reader, options: ReadOptions): RegExp {
  const open = options.escapedOpen || reader.name === "@rel" ? "\\\\?\\[" : "\\[";
  // Lazy, so that an escaped closing bracket's backslash is not taken into the payload.
  const payload = options.escapedClose ? `(${reader.payload}?)\\\\?\\]` : `(${reader.payload})\\]`;
  return new RegExp(`${escapeName(reader.name)}${open}${payload}`, "g");
}

const compiled = new Map<string, RegExp>();
function patternFor(reader: Reader, options: ReadOptions): RegExp {
  const key = `${reader.name}|${options.escapedOpen ? 1 : 0}${options.escapedClose ? 1 : 0}`;
  let pattern = compiled.get(key);
  if (!pattern) compiled.set(key, (pattern = compile(reader, options)));
  pattern.lastIndex = 0;
  return pattern;
}

/**
 * Every valid marker of one text, leftmost first: where two candidates overlap the one that
 * starts first wins, and a candidate whose payload fails its grammar is no marker (another
 * marker may still start inside it).
 */
export function findMarkers(text: string, options: ReadOptions = {}): InlineMarker[] {
  const found: InlineMarker[] = [];
  for (const reader of readers) {
    if (options.names && !options.names.includes(reader.name)) continue;
    const pattern = patternFor(reader, options);
    for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
      const payload = m[1] ?? "";
      if (!reader.valid || reader.valid(payload)) {
        found.push({ name: reader.name, payload, from: m.index, to: m.index + m[0].length });
      }
      // Candidates may overlap: the next search starts one character on.
      pattern.lastIndex = m.index + 1;
    }
  }
  found.sort((a, b) => a.from - b.from);
  const chosen: InlineMarker[] = [];
  for (const marker of found) {
    const last = chosen[chosen.length - 1];
    if (!last || marker.from >= last.to) chosen.push(marker);
  }
  return chosen;
}

/** One text cut into text and markers, as the rich editor's readers replace matches by chips. */
export function readInlineMarkers(text: string, options: ReadOptions = {}): InlinePiece[] {
  const pieces: InlinePiece[] = [];
  let done = 0;
  for (const marker of findMarkers(text, options)) {
    if (marker.from > done) pieces.push(text.slice(done, marker.from));
    pieces.push(marker);
    done = marker.to;
  }
  if (done < text.length) pieces.push(text.slice(done));
  return pieces;
}

/** The markers of stored text read line by line, with "\[" accepted (and "\]" when asked). */
export function findStoredMarkers(
  text: string,
  options: Omit<ReadOptions, "escapedOpen"> = {},
): (InlineMarker & { line: number })[] {
  const out: (InlineMarker & { line: number })[] = [];
  let start = 0;
  text.split("\n").forEach((line, index) => {
    for (const marker of findMarkers(line, { ...options, escapedOpen: true })) {
      out.push({ ...marker, from: marker.from + start, to: marker.to + start, line: index });
    }
    start += line.length + 1;
  });
  return out;
}
