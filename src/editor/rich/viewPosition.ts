// Where the rich editor puts the cursor when it opens: the stored position (clamped) or the
// cross-mode marker, and the marker it hands the raw view when the mode changes.
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";

export interface RichViewState {
  foldsEnabled: boolean;
  folds: Record<string, unknown>;
  filtersEnabled: boolean;
  filters: Record<string, unknown>;
  position: number | null;
}

const record = (value: unknown): Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};

/** The note's view state text as the rich editor reads it; unreadable text is all off. */
export function readViewState(text: string): RichViewState {
  let parsed: Record<string, unknown> = {};
  try {
    parsed = record(JSON.parse(text));
  } catch {
    // Not JSON: folds and filters off, no position.
  }
  const position = record(parsed.position).milkdown;
  return {
    foldsEnabled: parsed.folds_enabled === true,
    folds: record(parsed.folds),
    filtersEnabled: parsed.filters_enabled === true,
    filters: record(parsed.filters),
    position: typeof position === "number" && Number.isFinite(position) ? position : null,
  };
}

function scrollToPosition(view: EditorView, position: number): void {
  try {
    const { node } = view.domAtPos(position);
    const element = node instanceof Element ? node : node.parentElement;
    element?.scrollIntoView?.({ block: "center" });
  } catch {
    // A position with no DOM (an empty document) leaves the view where it is.
  }
}

/** Puts the selection at the valid place nearest the position, clamped to the document. */
export function placeCursor(view: EditorView, position: number): void {
  const at = Math.max(0, Math.min(Math.round(position), view.state.doc.content.size));
  view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(at))));
  scrollToPosition(view, view.state.selection.from);
}

/** The text of the block that holds the cursor, trimmed, its first 60 characters; null when empty. */
export function crossModeMarker(view: EditorView): string | null {
  const text = view.state.selection.$from.parent.textContent.trim().slice(0, 60);
  return text === "" ? null : text;
}

function markerPosition(doc: ProseNode, marker: string): number | null {
  let found: number | null = null;
  doc.descendants((node, pos) => {
    if (found !== null) return false;
    if (!node.isTextblock) return true;
    const offset = node.textContent.indexOf(marker);
    if (offset >= 0) found = pos + 1 + offset;
    return false;
  });
  return found;
}

/** Moves the cursor to the first textblock that holds the marker; nothing when none does. */
export function jumpToCrossModeMarker(view: EditorView, marker: string): void {
  if (marker === "") return;
  const at = markerPosition(view.state.doc, marker);
  if (at !== null) placeCursor(view, at);
}
