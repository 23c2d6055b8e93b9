// Where the rich editor meets the note syntax's typed-trigger test (the text before the cursor
// in its block, with chips, code blocks and list items), and the range a picker opened by a
// trigger replaces on commit or deletes on cancel.
import type { Node as ProseNode, ResolvedPos } from "@milkdown/kit/prose/model";
import type { EditorState } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Rect } from "../../popups/placePopup";
import { CHIP_CHARACTER, matchTypedTrigger, type TriggerContext, type TypedTrigger } from "../../syntax";

/** What the note syntax's trigger test needs of the place where `typed` is being typed. */
export function triggerContext(doc: ProseNode, position: number, typed: string): TriggerContext {
  const $pos = doc.resolve(position);
  const block = $pos.parent;
  return {
    before: block.textBetween(0, $pos.parentOffset, undefined, CHIP_CHARACTER) + typed,
    textAfter: $pos.parentOffset < block.content.size,
    inCodeBlock: inCodeBlock($pos),
    inListItem: isInListItem($pos),
    topLevelParagraph: $pos.depth === 1 && block.type.name === "paragraph",
  };
}

/** The trigger that typing `typed` at `position` completes, or null. */
export function typedTriggerAt(doc: ProseNode, position: number, typed: string): TypedTrigger | null {
  return matchTypedTrigger(triggerContext(doc, position, typed))?.trigger ?? null;
}

/** Whether `text` stands right before `position` inside the same textblock. */
export function precededByText(doc: ProseNode, position: number, text: string): boolean {
  if (position < 0 || position > doc.content.size) return false;
  const $pos = doc.resolve(position);
  if (!$pos.parent.isTextblock || $pos.parentOffset < text.length) return false;
  return $pos.parent.textBetween($pos.parentOffset - text.length, $pos.parentOffset, undefined, "\ufffc") === text;
}

export interface TriggerRange {
  from: number;
  to: number;
}

/**
 * What a commit replaces: none when the trigger no longer stands before `start`; else from the
 * trigger's first character to the cursor (an empty selection at or after start in the same
 * textblock) or to start.
 */
export function triggerRange(state: EditorState, start: number, trigger: string): TriggerRange | null {
  if (!precededByText(state.doc, start, trigger)) return null;
  const from = start - trigger.length;
  const { selection } = state;
  const sameBlock = selection.empty && selection.from >= start && selection.$from.parent === state.doc.resolve(start).parent;
  return { from, to: sameBlock ? selection.from : start };
}

/** Whether some node around the position is a list item. */
export function isInListItem($pos: ResolvedPos): boolean {
  for (let depth = $pos.depth; depth > 0; depth -= 1) if ($pos.node(depth).type.name === "list_item") return true;
  return false;
}

/** Whether the position stands in a code block, where none of the typed triggers act. */
export function inCodeBlock($pos: ResolvedPos): boolean {
  return $pos.parent.type.spec.code === true;
}

/** A zero-width rectangle at the position, as high as the line there; null where none can be had. */
export function caretRect(view: EditorView, position: number): Rect | null {
  try {
    const at = view.coordsAtPos(Math.max(0, Math.min(position, view.state.doc.content.size)));
    return { left: at.left, right: at.left, top: at.top, bottom: at.bottom };
  } catch {
    return null;
  }
}
