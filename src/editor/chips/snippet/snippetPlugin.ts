// `snippet-highlight`: the blanks of every top-level snippet (outside its code blocks) marked
// with `tsl-snippet-token`, recomputed only for the top-level blocks an edit touched and mapped
// otherwise; the typed trigger "::: snippet "; text typed into blanks kept as typed; and Enter
// and Backspace in a snippet's empty paragraph, which leave or remove it.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, TextSelection } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { BLANK_PATTERN, CHIP_CHARACTER, SNIPPET_TRIGGER } from "../../../syntax";
import { changedRanges } from "../../rich/changedRanges";
import { nodesInRanges } from "../../rich/rangeWalks";
import { typedTriggerAt } from "../../insertMenu/typedTrigger";
import { keepBlanksAsTyped } from "./blankInput";
import { SNIPPET_NODE } from "./snippetNode";

const TOKEN_CLASS = "tsl-snippet-token";

/** The blank decorations of one top-level snippet at `pos`. */
function snippetTokens(snippet: ProseNode, pos: number): Decoration[] {
  const found: Decoration[] = [];
  snippet.descendants((node, offset) => {
    if (node.type.spec.code) return false;
    if (!node.isTextblock) return true;
    const start = pos + 1 + offset + 1;
    // One character per inline leaf, so an offset in the text is an offset in the block.
    const text = node.textBetween(0, node.content.size, undefined, CHIP_CHARACTER);
    for (const match of text.matchAll(BLANK_PATTERN)) {
      found.push(Decoration.inline(start + match.index, start + match.index + match[0].length, { class: TOKEN_CLASS }));
    }
    return false;
  });
  return found;
}

function allTokens(doc: ProseNode): DecorationSet {
  const found: Decoration[] = [];
  doc.forEach((node, pos) => {
    if (node.type.name === SNIPPET_NODE) found.push(...snippetTokens(node, pos));
  });
  return DecorationSet.create(doc, found);
}

/** Replaces the paragraph at `pos` by a snippet holding one empty paragraph, the cursor in it. */
export function insertSnippetBlock(view: EditorView, pos: number): boolean {
  const paragraph = view.state.doc.nodeAt(pos);
  const { schema } = view.state;
  if (!paragraph) return false;
  const snippet = schema.nodes[SNIPPET_NODE]!.create(null, schema.nodes.paragraph!.create());
  const tr = view.state.tr.replaceWith(pos, pos + paragraph.nodeSize, snippet);
  view.dispatch(tr.setSelection(TextSelection.create(tr.doc, pos + 2)).scrollIntoView());
  return true;
}

/** The insert menu's item: a snippet in place of the empty top-level paragraph at the cursor, or after the cursor's block. */
export function insertSnippetAtCursor(view: EditorView): void {
  const { $from } = view.state.selection;
  const top = $from.depth > 0 ? $from.node(1) : null;
  if (top?.type.name === "paragraph" && top.content.size === 0) return void insertSnippetBlock(view, $from.before(1));
  const at = $from.depth === 0 ? $from.pos : $from.after(1);
  view.dispatch(view.state.tr.insert(at, view.state.schema.nodes.paragraph!.create()));
  insertSnippetBlock(view, at);
}

const plainKey = (event: KeyboardEvent) => !event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey;

function handleKey(view: EditorView, event: KeyboardEvent): boolean {
  if ((event.key !== "Enter" && event.key !== "Backspace") || !plainKey(event)) return false;
  const { selection } = view.state;
  const { $from } = selection;
  if (!selection.empty || $from.depth < 2 || $from.parent.type.name !== "paragraph" || $from.parent.content.size > 0) return false;
  const snippet = $from.node(-1);
  if (snippet.type.name !== SNIPPET_NODE) return false;
  const snippetPos = $from.before(-1);
  const { schema } = view.state;
  if (event.key === "Enter" && $from.index(-1) === snippet.childCount - 1 && snippet.childCount >= 2) {
    const after = snippetPos + snippet.nodeSize;
    const tr = view.state.tr.insert(after, schema.nodes.paragraph!.create()).delete($from.before(), $from.after());
    view.dispatch(tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map(after, -1) + 1)).scrollIntoView());
    return true;
  }
  if (event.key === "Backspace" && snippet.childCount === 1) {
    const tr = view.state.tr.replaceWith(snippetPos, snippetPos + snippet.nodeSize, schema.nodes.paragraph!.create());
    view.dispatch(tr.setSelection(TextSelection.create(tr.doc, snippetPos + 1)).scrollIntoView());
    return true;
  }
  return false;
}

export function snippetHighlightPlugin(): Plugin<DecorationSet> {
  const key = new PluginKey<DecorationSet>("snippet-highlight");
  return new Plugin<DecorationSet>({
    key,
    state: {
      init: (_config, state) => allTokens(state.doc),
      apply(tr, set) {
        if (!tr.docChanged) return set;
        const mapped = set.map(tr.mapping, tr.doc);
        // Top-level blocks only, in one walk: a snippet is never nested.
        const stale: Decoration[] = [];
        const fresh: Decoration[] = [];
        nodesInRanges(tr.doc, changedRanges([tr]), (node, pos) => {
          stale.push(...mapped.find(pos, pos + node.nodeSize));
          if (node.type.name === SNIPPET_NODE) fresh.push(...snippetTokens(node, pos));
          return false;
        });
        let next = stale.length > 0 ? mapped.remove(stale) : mapped;
        if (fresh.length > 0) next = next.add(tr.doc, fresh);
        return next;
      },
    },
    props: {
      decorations: (state) => key.getState(state),
      handleTextInput(view, from, to, text) {
        if (from !== to || !text.endsWith(" ") || typedTriggerAt(view.state.doc, from, text) !== SNIPPET_TRIGGER) {
          return keepBlanksAsTyped(view, from, to, text);
        }
        return insertSnippetBlock(view, view.state.doc.resolve(from).before());
      },
      handleKeyDown: handleKey,
    },
  });
}
