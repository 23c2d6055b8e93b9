// Typing inside a snippet's blanks keeps what was typed: an input rule that would reach into a
// blank (an "_" closing an emphasis opened by the "_" of "{{_name}}", say) gives way to the plain
// text. The rules are asked as usual, on a view that only records what they would dispatch, so
// whatever rules the editor has are judged by what they would change.
import type { Plugin, Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { BLANK_PATTERN, CHIP_CHARACTER } from "../../../syntax";
import { SNIPPET_NODE } from "./snippetNode";

// A blank still being typed at the end of the text before the cursor.
const OPEN_BLANK = /\{\{[A-Za-z0-9_]*(?::[^}]*)?$/;

/** Where the blanks of the cursor's text block end, before the cursor; none outside a snippet. */
function blankEnds(view: EditorView, from: number): number[] {
  const $from = view.state.doc.resolve(from);
  const block = $from.parent;
  if (block.type.spec.code || !block.isTextblock) return [];
  let inSnippet = false;
  for (let depth = $from.depth - 1; depth > 0 && !inSnippet; depth -= 1) inSnippet = $from.node(depth).type.name === SNIPPET_NODE;
  if (!inSnippet) return [];
  const start = $from.start();
  // One character per inline leaf, so an offset in the text is an offset in the block.
  const before = block.textBetween(0, $from.parentOffset, undefined, CHIP_CHARACTER);
  const ends = [...before.matchAll(BLANK_PATTERN)].map((m) => start + m.index + m[0].length);
  // The typed text joins a blank still open.
  if (OPEN_BLANK.test(before)) ends.push(from + 1);
  return ends;
}

/** The lowest position of the original document that the transaction's steps touch. */
function lowestTouched(tr: Transaction): number {
  let lowest = Infinity;
  tr.steps.forEach((step, i) => {
    const back = tr.mapping.slice(0, i).invert();
    step.getMap().forEach((oldStart) => void (lowest = Math.min(lowest, back.map(oldStart, -1))));
    // Mark steps change no positions; their range is their own.
    const from = (step as { from?: unknown }).from;
    if (typeof from === "number") lowest = Math.min(lowest, back.map(from, -1));
  });
  return lowest;
}

/**
 * The snippet's text-input handler for blanks: true when it has handled the typed text, either
 * as an input rule that leaves every blank alone or, for one that would not, as plain text.
 */
export function keepBlanksAsTyped(view: EditorView, from: number, to: number, text: string): boolean {
  const ends = blankEnds(view, from);
  if (ends.length === 0) return false;
  const rulePlugins = view.state.plugins.filter((plugin: Plugin) => (plugin.spec as { isInputRules?: boolean }).isInputRules);
  for (const plugin of rulePlugins) {
    let wanted: Transaction | null = null;
    const recorder = Object.create(view, { dispatch: { value: (tr: Transaction) => void (wanted = tr) } }) as EditorView;
    const handled = plugin.props.handleTextInput?.call(plugin, recorder, from, to, text, () => view.state.tr.insertText(text, from, to));
    if (!handled || !wanted) continue;
    const lowest = lowestTouched(wanted);
    if (ends.some((end) => end > lowest)) view.dispatch(view.state.tr.insertText(text, from, to));
    else view.dispatch(wanted);
    return true;
  }
  return false;
}
