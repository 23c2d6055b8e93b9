// Reading stored text line by line, as the features that do not parse Markdown do: which lines
// lie inside fenced code blocks, list item lines with their checkbox, and headings.

/**
 * For each line of the text, whether it lies in a fenced code block: a line whose first non-blank
 * characters are three backticks or three tildes opens one, and such a line closes it again (both
 * marker lines count as inside).
 */
export function fencedLines(text: string): boolean[] {
  let open = false;
  return text.split("\n").map((line) => {
    const fence = /^\s*(```|~~~)/.test(line);
    if (fence) {
      open = !open;
      return true;
    }
    return open;
  });
}

export interface ListLine {
  indent: string;
  /** "-", "*", "+", or the number and "." of a numbered item. */
  bullet: string;
  /** The checkbox: "open" for "[ ]", "done" for "[x]" or "[X]", null for none. */
  box: "open" | "done" | null;
  /** The text after the bullet and the box. */
  text: string;
}

const listLine = /^([ \t]*)([-*+]|\d+\.)(?:[ \t]+|$)(?:\[([ xX])\](?:[ \t]+|$))?(.*)$/;

/** A list item line of stored text, or null; numbered items only when asked (the calendar reads them). */
export function readListLine(line: string, options: { numbered?: boolean } = {}): ListLine | null {
  const m = listLine.exec(line);
  if (!m) return null;
  const bullet = m[2] ?? "";
  if (!options.numbered && /\d/.test(bullet)) return null;
  const box = m[3] === undefined ? null : m[3] === " " ? "open" : "done";
  return { indent: m[1] ?? "", bullet, box, text: m[4] ?? "" };
}

/** A heading line of stored text: its level and trimmed text. */
export const HEADING_LINE_PATTERN = /^(#{1,6})\s+(.+?)\s*$/;
/** A heading line that ends with an entry marker, with or without the rules of a card. */
export const ENTRY_HEADING_LINE_PATTERN = /^#{1,6}\s+(.*?)\s*#ref\\?\[([^\]]*)\]\s*$/;

export interface StoredHeading {
  level: number;
  text: string;
  line: number;
}

/** Every heading line of the text, code included (the heading list of a mentioned note). */
export function headingLines(text: string): StoredHeading[] {
  const out: StoredHeading[] = [];
  text.split("\n").forEach((line, index) => {
    const m = HEADING_LINE_PATTERN.exec(line);
    if (m) out.push({ level: (m[1] ?? "").length, text: m[2] ?? "", line: index });
  });
  return out;
}

/** The payloads of every heading line ending with "#ref[...]" or "#ref\[...]" (the alias check). */
export function entryHeadingPayloads(text: string): string[] {
  return text.split("\n").flatMap((line) => {
    const m = ENTRY_HEADING_LINE_PATTERN.exec(line);
    return m ? [m[2] ?? ""] : [];
  });
}
