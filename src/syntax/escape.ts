// Ordinary text written as Markdown that reads back as the same text: a backslash before every
// character that could start inline Markdown, and before what would start a block at the
// beginning of a line. Snippet blanks are written as they stand.

/** The blank tokens that the Markdown writer writes verbatim, without escapes. */
export const VERBATIM_BLANK_PATTERN = /\{\{[A-Za-z0-9]+(?:_[A-Za-z0-9]+)*(?::[^}_*`[\]<>&\\!#|~]*)?\}\}/g;

const inline = /[\\`*_[\]<>&!~|]/g;
// What starts a heading, quote, list item, setext underline or table delimiter row at a line's
// start.
const lineStart = /^(\s*)([#>+=-]|\d+(?=[.)])|:(?=[\s:|-]*-[\s:|-]*$))/;

function escapeStretch(text: string): string {
  return text.replace(inline, "\\$&");
}

function escapeLine(line: string): string {
  let out = "";
  let done = 0;
  for (const m of line.matchAll(VERBATIM_BLANK_PATTERN)) {
    out += escapeStretch(line.slice(done, m.index)) + m[0];
    done = m.index + m[0].length;
  }
  out += escapeStretch(line.slice(done));
  const start = lineStart.exec(out);
  if (!start) return out;
  const [, indent = "", lead = ""] = start;
  // A run of digits is escaped at the "." or ")" after it.
  return /\d/.test(lead)
    ? `${indent}${lead}\\${out.slice(indent.length + lead.length)}`
    : `${indent}\\${out.slice(indent.length)}`;
}

/** Text of one paragraph or heading as Markdown; its line breaks stay line breaks. */
export function escapeMarkdownText(text: string): string {
  return text.split("\n").map(escapeLine).join("\n");
}
