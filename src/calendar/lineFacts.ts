// What one stored note line says to the calendar: its list or heading shape, its cleaned text,
// its when values, durations, statuses, deadlines and tags. Stored text may escape the opening
// bracket of a marker ("\["), so every pattern here accepts it.
import { parseDuration, parseRefAttrs, parseWhen, type WhenValue } from "../syntax";

/** A list line: indent, bullet or number with ".", blanks, an optional checkbox, the rest. */
export const LIST_LINE = /^([ \t]*)([-*+]|\d+\.)(?:[ \t]+|$)(?:\\?\[([ xX])\](?:[ \t]+|$))?(.*)$/;
/** A heading: one to six "#", blanks, its text. */
export const HEADING_LINE = /^(#{1,6})[ \t]+(.*)$/;
export const TNUM_MARKER = /\+tnum\\?\[(\d{2,}:[0-5]\d)\]/g;
export const TSUM_MARKER = /=tsum\\?\[(\d{2,}:[0-5]\d)\]/g;
export const STATUS_MARKER = /!status\\?\[([^\]]*)\]/g;

/** The status value that counts as done. */
export const DONE_STATUS = "done";

export interface ListShape {
  indent: string;
  bullet: string;
  /** "open", "done", or null without a checkbox. */
  box: "open" | "done" | null;
  rest: string;
}

export function readList(line: string): ListShape | null {
  const m = LIST_LINE.exec(line);
  if (!m) return null;
  const box = m[3] === undefined ? null : m[3] === " " ? "open" : "done";
  return { indent: m[1] ?? "", bullet: m[2] ?? "", box, rest: m[4] ?? "" };
}

/** Minutes after midnight of an hh:mm text. */
export function clockMinutes(time: string): number {
  return Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
}

// Every marker the cleaned text rewrites, in one pass: a tag, a titled pointer, any other
// marker of "!", "+", "=" or "#", and bold and code marks.
const CLEANED = /#tag\\?\[([^\]]*)\]|@(?:rel|kelto|ref)\\?\[([^\]]*)\]|[!+=#]\w+\\?\[[^\]]*\]|\*\*|__|`/g;

/** Marker-free text of a line body (heading marks, bullet and checkbox already taken off). */
export function cleanText(body: string): string {
  const plain = body.includes("[") || body.includes("*") || body.includes("_") || body.includes("`");
  const text = plain
    ? body.replace(CLEANED, (_whole, tag?: string, titled?: string) => {
        if (tag !== undefined) return `#${tag}`;
        if (titled === undefined) return "";
        const title = titled.includes("=") ? parseRefAttrs(titled).title : undefined;
        return title !== undefined && title !== "" ? title : titled;
      })
    : body;
  return text.replace(/\s+/g, " ").trim();
}

export interface LineFacts {
  readonly whens: readonly { raw: string; value: WhenValue }[];
  readonly tnum: number | null;
  readonly statuses: readonly string[];
  readonly done: boolean;
  readonly closed: boolean;
  readonly billing: boolean;
  readonly tags: readonly string[];
  readonly deadlines: readonly string[];
}

// A line without a bracket has no marker: all such lines share one answer per checkbox state.
const bare = (done: boolean): LineFacts => Object.freeze({ whens: [], tnum: null, statuses: [], done, closed: done, billing: false, tags: [], deadlines: [] });
const BARE_OPEN = bare(false);
const BARE_DONE = bare(true);

// The markers whose values are facts, in one pass.
const FACT_MARKER = /(!when|!deadline|!status|#tag|\+tnum|@kelto)\\?\[([^\]]*)\]/g;
const DURATION = /^\d{2,}:[0-5]\d$/;

/** Readings of when values shared by the lines of one pass, since logs repeat them. */
export type WhenReader = (raw: string) => WhenValue | null;

export function memoisedWhenReader(): WhenReader {
  const seen = new Map<string, WhenValue | null>();
  return (raw) => {
    let value = seen.get(raw);
    if (value === undefined) {
      value = parseWhen(raw, { trim: true });
      seen.set(raw, value);
    }
    return value;
  };
}

const readWhen: WhenReader = (raw) => parseWhen(raw, { trim: true });

export function lineFacts(line: string, box: ListShape["box"], when: WhenReader = readWhen): LineFacts {
  if (!line.includes("[")) return box === "done" ? BARE_DONE : BARE_OPEN;
  const facts = { whens: [] as LineFacts["whens"][number][], tnum: null as number | null, statuses: [] as string[], done: box === "done", closed: false, billing: false, tags: [] as string[], deadlines: [] as string[] };
  FACT_MARKER.lastIndex = 0;
  for (let m = FACT_MARKER.exec(line); m !== null; m = FACT_MARKER.exec(line)) {
    const payload = m[2] ?? "";
    switch (m[1]) {
      case "!when": {
        const value = when(payload);
        if (value) facts.whens.push({ raw: payload, value });
        break;
      }
      case "!deadline":
        facts.deadlines.push(payload.trim());
        break;
      case "!status":
        facts.statuses.push(payload);
        if (payload.trim() === DONE_STATUS) facts.done = true;
        break;
      case "#tag":
        if (payload.trim() !== "") facts.tags.push(payload.trim());
        break;
      case "+tnum":
        if (DURATION.test(payload)) facts.tnum = (facts.tnum ?? 0) + parseDuration(payload)!;
        break;
      default:
        facts.billing = true;
    }
  }
  facts.closed = facts.done || facts.statuses.length > 0;
  return facts;
}

/** Names without repeats, compared without case; the first spelling is kept. */
export function uniqueNames(names: readonly string[]): string[] {
  const seen = new Set<string>();
  return names.filter((name) => {
    const key = name.toLowerCase();
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}
