// The title a sub-note extracted from a piece of text takes: its first line that says something,
// without the Markdown mark in front, at most 60 characters.

const leadingMark = /^#{1,6}\s+|^[-*+]\s+|^>\s+|^\d+\.\s+/;
const longestTitle = 60;

/** `fallback` is the catalog's "Untitled". */
export function titleFromText(text: string, fallback: string): string {
  const line = text.split("\n").find((candidate) => candidate.trim() !== "") ?? "";
  const title = line.trim().replace(leadingMark, "").trim();
  if (title === "") return fallback;
  // Counted in code points, so that a cut never splits a character in two.
  const characters = Array.from(title);
  if (characters.length <= longestTitle) return title;
  return `${characters.slice(0, longestTitle).join("").trimEnd()}…`;
}
