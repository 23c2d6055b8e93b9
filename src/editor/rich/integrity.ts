// The integrity check of the rich view: the words of the stored text that its own Markdown of the
// note would lose, and the text helpers that other views read lines and headings with.
import { stripLineMarkers } from "../crossModeMarker";

const listMarker = /^[ \t]*(?:[-*+]|\d+[.)])[ \t]+/gm;
const characterReference = /&(?:#\d+|#x[0-9a-f]+|[a-z]+);/gi;
// A "<" after an odd run of backslashes is escaped: text, not a tag. The "<" comes first, so the
// look back runs only where a tag can start (before it, at every character of a big note).
const htmlTag = /<(?<=(?:^|[^\\])(?:\\\\)*<)\/?[a-z][a-z0-9-]*(?:\s[^<>]*)?>/gi;
const word = /[\p{L}\p{N}]+/gu;

/** How often each word stands in the text, lower-cased, after markers, references and tags. */
export function wordCounts(text: string): Map<string, number> {
  const plain = text.replace(listMarker, " ").replace(characterReference, " ").replace(htmlTag, " ");
  const counts = new Map<string, number>();
  // The words as plain strings: a match object a word costs more than the counting.
  for (const found of plain.match(word) ?? []) {
    const key = found.toLowerCase();
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return counts;
}

/** The words the stored text holds more often than the rich view's Markdown, in stored order. */
export function missingWords(stored: string, rendered: string): string[] {
  const shown = wordCounts(rendered);
  const missing: string[] = [];
  for (const [key, count] of wordCounts(stored)) if (count > (shown.get(key) ?? 0)) missing.push(key);
  return missing;
}

/** The first n lines of the text that keep something once stripped, stripped. */
export function firstContentLines(text: string, n: number): string[] {
  const lines: string[] = [];
  for (const line of text.split("\n")) {
    if (lines.length >= n) break;
    const stripped = stripLineMarkers(line);
    if (stripped !== "") lines.push(stripped);
  }
  return lines;
}

/** A heading's text as headings are compared: trimmed, white space runs made one blank. */
export function normalizeHeadingText(text: string): string {
  return text.trim().replace(/\s+/g, " ");
}

export interface HeadingLine {
  level: number;
  text: string;
}

/** Every "#" heading line of the text, in order, skipping those with no text. */
export function extractHeadings(text: string): HeadingLine[] {
  const headings: HeadingLine[] = [];
  for (const line of text.split("\n")) {
    const match = /^(#{1,6})\s+(.+?)\s*$/.exec(line);
    if (!match) continue;
    const heading = normalizeHeadingText(match[2]!);
    if (heading !== "") headings.push({ level: match[1]!.length, text: heading });
  }
  return headings;
}
