// The fold state of the rich editor: whether folding is on, which folds are closed, the hidden
// blocks as decorations mapped through each change, and the cursor kept out of hidden text.
// Switching and toggling are their own transactions, kept out of the undo history.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, Selection, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { changedRanges, replacedAny, touchesAny } from "../../rich/changedRanges";
import { nestedList } from "../value/listTotals";
import { gutterMarks } from "../gutterMarks";
import { foldRanges, type FoldRange } from "./foldRanges";

export interface FoldState {
  enabled: boolean;
  folded: ReadonlySet<string>;
  decorations: DecorationSet;
}

type FoldMeta = { toggle: string } | { enabled: boolean };

export const foldKey = new PluginKey<FoldState>("foldState");

export interface FoldCallbacks {
  onToggle(key: string, collapsed: boolean): void;
  onEnabledChange(enabled: boolean): void;
}

// The ranges of the last document asked for, so that one document is walked once.
let cached: { doc: ProseNode; ranges: FoldRange[] } | null = null;

/** The fold ranges of a document, computed once per document. */
export function foldRangesOf(doc: ProseNode): FoldRange[] {
  if (cached?.doc !== doc) cached = { doc, ranges: foldRanges(doc) };
  return cached.ranges;
}

function hiddenDecorations(doc: ProseNode, enabled: boolean, folded: ReadonlySet<string>): DecorationSet {
  if (!enabled || folded.size === 0) return DecorationSet.empty;
  const decorations = foldRangesOf(doc)
    .filter((fold) => folded.has(fold.key))
    .flatMap((fold) => fold.hideRanges.map(([from, to]) => Decoration.node(from, to, { class: "tsl-fold-hidden" })));
  return DecorationSet.create(doc, decorations);
}

// Only headings and items with a sub-list decide folds: a change elsewhere maps the hidden blocks.
const shapesFolds = (node: ProseNode) => node.type.name === "heading" || (node.type.name === "list_item" && nestedList(node) !== null);

/** The hidden ranges of every closed fold, in document order. */
export function closedRanges(state: EditorState): [number, number][] {
  const fold = foldKey.getState(state);
  if (!fold?.enabled || fold.folded.size === 0) return [];
  return foldRangesOf(state.doc)
    .filter((range) => fold.folded.has(range.key))
    .flatMap((range) => range.hideRanges);
}

const before = (doc: ProseNode, at: number) => Selection.near(doc.resolve(at), -1);

/** Flips a fold; closing it moves a selection that lies wholly inside it to just before it. */
export function toggleFold(view: EditorView, fold: FoldRange, isFolded: boolean): void {
  const tr = view.state.tr.setMeta(foldKey, { toggle: fold.key } satisfies FoldMeta).setMeta("addToHistory", false);
  const { from, to } = view.state.selection;
  if (!isFolded && fold.hideRanges.some(([start, end]) => from >= start && to <= end)) {
    tr.setSelection(before(tr.doc, fold.hideRanges[0]![0]));
  }
  view.dispatch(tr);
}

/** Switches folding on or off; nothing when it already is. */
export function setFoldsEnabled(view: EditorView, enabled: boolean): void {
  if (foldKey.getState(view.state)?.enabled === enabled) return;
  view.dispatch(view.state.tr.setMeta(foldKey, { enabled } satisfies FoldMeta).setMeta("addToHistory", false));
}

function keepCursorOut(view: EditorView): void {
  const { from, to } = view.state.selection;
  const hit = closedRanges(view.state).find(([start, end]) => (from >= start && from <= end) || (to >= start && to <= end));
  if (!hit) return;
  const target = before(view.state.doc, hit[0]);
  if (target.from === from && target.to === to) return;
  view.dispatch(view.state.tr.setSelection(target).setMeta("addToHistory", false));
}

function nextState(tr: Transaction, value: FoldState, callbacks: FoldCallbacks): FoldState {
  const meta = tr.getMeta(foldKey) as FoldMeta | undefined;
  if (meta && "enabled" in meta) {
    callbacks.onEnabledChange(meta.enabled);
    // Off unfolds everything; on starts with the folds it had.
    const folded = meta.enabled ? value.folded : new Set<string>();
    return { enabled: meta.enabled, folded, decorations: hiddenDecorations(tr.doc, meta.enabled, folded) };
  }
  if (meta) {
    const folded = new Set(value.folded);
    const collapsed = !folded.delete(meta.toggle);
    if (collapsed) folded.add(meta.toggle);
    callbacks.onToggle(meta.toggle, collapsed);
    return { ...value, folded, decorations: hiddenDecorations(tr.doc, value.enabled, folded) };
  }
  // Closed folds that hide nothing now may hide blocks again after this change: their heading
  // back after an undo, or their section arriving with a later piece of a long note.
  if (!tr.docChanged || !value.enabled || value.folded.size === 0) return value;
  const reshaped = replacedAny([tr], shapesFolds) || touchesAny(tr.doc, changedRanges([tr]), shapesFolds);
  const decorations = reshaped ? hiddenDecorations(tr.doc, value.enabled, value.folded) : value.decorations.map(tr.mapping, tr.doc);
  return { ...value, decorations };
}

/** The `foldState` plug-in over the note's stored switch and closed folds. */
export function foldPlugin(enabled: boolean, storedKeys: readonly string[], callbacks: FoldCallbacks): Plugin<FoldState> {
  return new Plugin<FoldState>({
    key: foldKey,
    state: {
      init: (_config, state) => {
        const folded = new Set(storedKeys);
        return { enabled, folded, decorations: hiddenDecorations(state.doc, enabled, folded) };
      },
      apply: (tr, value) => nextState(tr, value, callbacks),
    },
    props: {
      decorations: (state) => foldKey.getState(state)?.decorations,
    },
    view(view) {
      const arrows = gutterMarks(view, {
        overlayClass: "tsl-fold-overlay",
        markClass: "tsl-fold-arrow",
        marks: () => {
          const fold = foldKey.getState(view.state);
          if (!fold?.enabled) return null;
          return foldRangesOf(view.state.doc).map((range) => ({
            key: range.key,
            pos: range.arrowPos,
            render: (arrow: HTMLElement) => {
              arrow.dataset.foldKey = range.key;
              arrow.textContent = fold.folded.has(range.key) ? "▸" : "▾";
            },
          }));
        },
        press: (key) => {
          const fold = foldRangesOf(view.state.doc).find((range) => range.key === key);
          if (fold) toggleFold(view, fold, foldKey.getState(view.state)?.folded.has(key) ?? false);
        },
      });
      return {
        update(updated) {
          keepCursorOut(updated);
          arrows.redraw();
        },
        destroy: () => arrows.destroy(),
      };
    },
  });
}

