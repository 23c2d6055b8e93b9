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
  /** Whether a payload, the text up to the first "]", makes a marker. */
  accepts: (payload: string) => boolean;
}

const nonEmpty = (p: string) => p.length > 0;
const numberPayload = /^-?\d+(?:\.\d+)?$/;
const durationPayload = /^\d{2,}:[0-5]\d$/;
// Longer than any plan a writer gives: a longer payload is text without reading it through.
const longestPlan = 2000;

const readers: Reader[] = [
  { name: "#tag", accepts: nonEmpty },
  { name: "@ref", accepts: nonEmpty },
  { name: "@rel", accepts: () => true },
  { name: "!deadline", accepts: nonEmpty },
  // The longest when value has 33 characters.
  { name: "!when", accepts: (p) => p.length <= 33 && parseWhen(p) !== null },
  { name: "@secret", accepts: nonEmpty },
  { name: "+num", accepts: (p) => numberPayload.test(p) },
  { name: "=sum", accepts: (p) => numberPayload.test(p) },
  { name: "+tnum", accepts: (p) => durationPayload.test(p) },
  { name: "=tsum", accepts: (p) => durationPayload.test(p) },
  { name: "=plan", accepts: (p) => p.length <= longestPlan && !p.includes("\n") && parsePlan(p) !== null },
  { name: "!status", accepts: nonEmpty },
];

export interface ReadOptions {
  /** Accept "\[" for the opening bracket (the stored text's escaped form). "@rel" always does. */
  escapedOpen?: boolean;
  /** Accept "\]" for the closing bracket too. */
  escapedClose?: boolean;
  /** Only these markers. */
  names?: readonly InlineMarkerName[];
}

// One reader's walk through the text: where its name next occurs, and the first "]" after it.
class Cursor {
  next: number;
  private close = -1;

  constructor(
    readonly reader: Reader,
    private readonly text: string,
    private readonly escapedOpen: boolean,
    private readonly escapedClose: boolean,
  ) {
    this.next = text.indexOf(reader.name);
  }

  /** Moves to the first occurrence at or after `from`. */
  seek(from: number): void {
    if (this.next >= 0 && this.next < from) this.next = this.text.indexOf(this.reader.name, from);
  }

  /** The marker at the current occurrence, or null. */
  read(): InlineMarker | null {
    const { text, reader } = this;
    let open = this.next + reader.name.length;
    if ((this.escapedOpen || reader.name === "@rel") && text[open] === "\\") open++;
    if (text[open] !== "[") return null;
    // No "]" lies between this bracket and the last one found while that is still ahead; once
    // none is left, none is looked for again.
    if (this.close <= open) {
      const close = text.indexOf("]", open + 1);
      this.close = close < 0 ? Number.POSITIVE_INFINITY : close;
    }
    if (this.close === Number.POSITIVE_INFINITY) return null;
    let payload = text.slice(open + 1, this.close);
    if (this.escapedClose && payload.endsWith("\\") && reader.accepts(payload.slice(0, -1))) {
      payload = payload.slice(0, -1);
    } else if (!reader.accepts(payload)) {
      return null;
    }
    return { name: reader.name, payload, from: this.next, to: this.close + 1 };
  }
}

/**
 * Every valid marker of one text, leftmost first: where two candidates overlap the one that
 * starts first wins, and a candidate whose payload fails its grammar is no marker (another
 * marker may still start inside it). One pass: each name and each "]" is looked for once.
 */
export function findMarkers(text: string, options: ReadOptions = {}): InlineMarker[] {
  const cursors = readers
    .filter((r) => !options.names || options.names.includes(r.name))
    .map((r) => new Cursor(r, text, options.escapedOpen ?? false, options.escapedClose ?? false));
  const found: InlineMarker[] = [];
  let pos = 0;
  for (;;) {
    let first: Cursor | null = null;
    for (const cursor of cursors) {
      cursor.seek(pos);
      if (cursor.next >= 0 && (!first || cursor.next < first.next)) first = cursor;
    }
    if (!first) return found;
    const marker = first.read();
    if (marker) {
      found.push(marker);
      pos = marker.to;
    } else {
      first.seek(first.next + 1);
    }
  }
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
