// What filling a snippet works on: its fields (each blank's name once, with its label) and its
// segments (one per block, code blocks raw), and the filled text that Copy puts on the clipboard.
import { fillBlanks, snippetBlanks, type SnippetBlank } from "../../../syntax";

export type SnippetField = SnippetBlank;

export interface SnippetSegment {
  text: string;
  /** A code block: copied as it stands, blanks included. */
  raw: boolean;
}

/** What the Fill button hands the dialog. */
export interface SnippetFillRequest {
  fields: SnippetField[];
  segments: SnippetSegment[];
}

/** Every blank of the text in order; a name's first use gives its field. */
export const snippetFields = (text: string): SnippetField[] => snippetBlanks(text);

/** Raw segments unchanged, every blank of the others replaced by its value; joined by an empty line. */
export function fillSnippet(segments: readonly SnippetSegment[], values: Readonly<Record<string, string>>): string {
  return segments.map((segment) => (segment.raw ? segment.text : fillBlanks(segment.text, values))).join("\n\n");
}
