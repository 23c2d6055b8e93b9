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
export const WHEN_MARKER = /!when\\?\[([^\]]*)\]/g;
export const DEADLINE_MARKER = /!deadline\\?\[([^\]]*)\]/g;
export const STATUS_MARKER = /!status\\?\[([^\]]*)\]/g;
const TAG_MARKER = /#tag\\?\[([^\]]*)\]/g;
const TITLED_MARKER = /@(?:rel|kelto|ref)\\?\[([^\]]*)\]/g;
const SIGIL_MARKER = /[!+=]\w+\\?\[[^\]]*\]/g;
const HASH_MARKER = /#\w+\\?\[[^\]]*\]/g;
const KELTO_MARKER = /@kelto\\?\[/;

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

/** The payloads of one marker pattern on a line, in order. */
export function payloads(line: string, marker: RegExp): string[] {
  return [...line.matchAll(marker)].map((m) => m[1] ?? "");
}

/** The sum of a line's "+tnum" values, or null when it has none. */
export function tnumTotal(line: string): number | null {
  const values = payloads(line, TNUM_MARKER);
  if (values.length === 0) return null;
  return values.reduce((sum, value) => sum + (parseDuration(value) ?? 0), 0);
}

/** The line's when values that read, each with its bracket content as written. */
export function readWhens(line: string): { raw: string; value: WhenValue }[] {
  return payloads(line, WHEN_MARKER).flatMap((raw) => {
    const value = parseWhen(raw, { trim: true });
    return value ? [{ raw, value }] : [];
  });
}

/** Marker-free text of a line body (heading marks, bullet and checkbox already taken off). */
export function cleanText(body: string): string {
  return body
    .replace(TAG_MARKER, (_, name: string) => `#${name}`)
    .replace(TITLED_MARKER, (_, payload: string) => {
      const title = payload.includes("=") ? parseRefAttrs(payload).title : undefined;
      return title !== undefined && title !== "" ? title : payload;
    })
    .replace(SIGIL_MARKER, "")
    .replace(HASH_MARKER, "")
    .replace(/\*\*|__|`/g, "")
    .replace(/\s+/g, " ")
    .trim();
}

export interface LineFacts {
  whens: { raw: string; value: WhenValue }[];
  tnum: number | null;
  statuses: string[];
  done: boolean;
  closed: boolean;
  billing: boolean;
  tags: string[];
  deadlines: string[];
}

export function lineFacts(line: string, box: ListShape["box"]): LineFacts {
  const statuses = payloads(line, STATUS_MARKER);
  const done = box === "done" || statuses.some((s) => s.trim() === DONE_STATUS);
  return {
    whens: readWhens(line),
    tnum: tnumTotal(line),
    statuses,
    done,
    closed: done || statuses.length > 0,
    billing: KELTO_MARKER.test(line),
    tags: payloads(line, TAG_MARKER).map((name) => name.trim()).filter((name) => name !== ""),
    deadlines: payloads(line, DEADLINE_MARKER).map((value) => value.trim()),
  };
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
