// The short text that carries the cursor from one editor of a note to the other when the mode
// changes: the cursor's line without its block markers and emphasis characters.

const blockMarkers = /^\s*(#{1,6}\s+|[-*+]\s+(\[[^\]]\]\s+)?|\d+[.)]\s+(\[[^\]]\]\s+)?|>\s+)*/;
const markerLength = 60;

/** The line without its leading block markers (headings, list items with their box, quotes) and
 * without any "*", "_", "~" or backtick, trimmed. */
export function stripLineMarkers(line: string): string {
  return line.replace(blockMarkers, "").replace(/[*_~`]/g, "").trim();
}

/** The marker a line gives: its stripped text cut to 60 characters, or null when nothing is left. */
export function lineMarker(line: string): string | null {
  const text = stripLineMarkers(line).slice(0, markerLength);
  return text === "" ? null : text;
}
