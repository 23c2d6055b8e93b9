// The branch filters of the rich editor: whether they are on, the filter of each branch (keyed like
// list-item folds), the rows edited since the filters last changed, the hidden rows as decorations,
// and beside a list total whose numbers are partly hidden, the total of the visible ones.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "@milkdown/kit/prose/state";
import { Decoration, DecorationSet, type EditorView } from "@milkdown/kit/prose/view";
import { formatDuration, formatNumber } from "../../../syntax";
import { changedRanges } from "../../rich/changedRanges";
import { ancestorsAt } from "../../rich/rangeWalks";
import { foldRangesOf } from "../fold/foldPlugin";
import type { FoldRange } from "../fold/foldRanges";
import { enclosingListItem, lineTotal, listItemsOf, nestedList } from "../value/listTotals";
import { valuePairs } from "../value/valueKinds";
import { hideInList, itemsIn, type Filter } from "./filterRows";

export interface FilterState {
  enabled: boolean;
  filters: Readonly<Record<string, Filter>>;
  /** Positions of the list items edited since the filters last changed. */
  touched: ReadonlySet<number>;
  /** Per filtered branch, the ranges its own filter hides. */
  hiddenByBranch: ReadonlyMap<string, [number, number][]>;
  decorations: DecorationSet;
}

type FilterMeta = { enabled: boolean } | { key: string; filter: Filter | null } | { touch: number };

export const filterKey = new PluginKey<FilterState>("filterState");

export interface FilterCallbacks {
  onFilterChange(key: string, filter: Filter | null): void;
  onEnabledChange(enabled: boolean): void;
}

/** The branches of a document: the list-item folds, their rows the items of the sub-list. */
export const branchesOf = (doc: ProseNode): FoldRange[] => foldRangesOf(doc).filter((fold) => fold.kind === "list-item");

function hiddenByBranch(doc: ProseNode, filters: Readonly<Record<string, Filter>>, touched: ReadonlySet<number>): Map<string, [number, number][]> {
  const hidden = new Map<string, [number, number][]>();
  for (const branch of branchesOf(doc)) {
    const filter = filters[branch.key];
    if (!filter) continue;
    const [from] = branch.hideRanges[0]!;
    const ranges: [number, number][] = [];
    hideInList(doc.nodeAt(from)!, from, filter, touched, ranges);
    hidden.set(branch.key, ranges);
  }
  return hidden;
}

/** The hidden ranges of the note now, outermost only, in document order. */
export function hiddenRanges(state: EditorState): [number, number][] {
  const filters = filterKey.getState(state);
  if (!filters?.enabled) return [];
  const all = [...filters.hiddenByBranch.values()].flat().sort((a, b) => a[0] - b[0] || b[1] - a[1]);
  const outer: [number, number][] = [];
  for (const range of all) if (!outer.some(([from, to]) => range[0] >= from && range[1] <= to)) outer.push(range);
  return outer;
}

const inside = (pos: number, ranges: readonly [number, number][]) => ranges.some(([from, to]) => pos >= from && pos < to);

/** "▾ Σ 12 ⁄ " before each total whose list has hidden values: the total of the visible ones. */
function visibleTotals(doc: ProseNode, hidden: readonly [number, number][]): Decoration[] {
  if (hidden.length === 0) return [];
  const widgets: Decoration[] = [];
  doc.descendants((item, itemPos) => {
    if (item.type.name !== "list_item") return true;
    const list = nestedList(item);
    const line = item.firstChild;
    if (!list || !line || line.type.name !== "paragraph") return true;
    for (const { leaf, total } of valuePairs) {
      const chips: number[] = [];
      line.forEach((child, offset) => {
        if (child.type.name === total.node) chips.push(itemPos + 2 + offset);
      });
      if (chips.length === 0) continue;
      let visible = 0;
      let anyHidden = false;
      let listPos = itemPos + 1;
      for (let index = 0; item.child(index) !== list; index += 1) listPos += item.child(index).nodeSize;
      list.descendants((node, offset) => {
        if (!node.isTextblock) return true;
        if (!inside(listPos + 1 + offset, hidden)) visible = lineTotal(node, leaf, visible);
        else anyHidden ||= lineTotal(node, leaf) !== 0;
        return false;
      });
      if (!anyHidden) continue;
      const text = leaf.measure === "dur" ? formatDuration(visible) : formatNumber(visible);
      for (const at of chips) {
        widgets.push(
          Decoration.widget(at, () => {
            const widget = document.createElement("span");
            widget.className = "tsl-filter-sum-visible";
            widget.dataset.visible = text;
            widget.textContent = `▾ Σ ${text} ⁄ `;
            return widget;
          }, { side: -1, key: `${at}:${text}` }),
        );
      }
    }
    return true;
  });
  return widgets;
}

function withHidden(doc: ProseNode, value: Omit<FilterState, "hiddenByBranch" | "decorations">): FilterState {
  if (!value.enabled || Object.keys(value.filters).length === 0) return { ...value, hiddenByBranch: new Map(), decorations: DecorationSet.empty };
  const byBranch = hiddenByBranch(doc, value.filters, value.touched);
  const state = { ...value, hiddenByBranch: byBranch, decorations: DecorationSet.empty };
  const all = [...byBranch.values()].flat();
  const decorations = [...all.map(([from, to]) => Decoration.node(from, to, { class: "tsl-filter-hidden" })), ...visibleTotals(doc, all)];
  return { ...state, decorations: DecorationSet.create(doc, decorations) };
}

/** The touched rows mapped through a change, with the innermost item around each changed place. */
function touchedAfter(tr: Transaction, touched: ReadonlySet<number>): Set<number> {
  const size = tr.doc.content.size;
  const places = [...[...touched].map((pos) => tr.mapping.map(pos, 1) + 1), ...changedRanges([tr]).flatMap(({ from, to }) => [from, to])];
  // One walk for every place: a change of thousands of rows must not resolve each one apart.
  const around = ancestorsAt(tr.doc, places.map((at) => Math.max(0, Math.min(at, size))));
  return new Set(around.flatMap((nodes) => listItemsOf(nodes).slice(0, 1).map((item) => item.pos)));
}

function nextState(tr: Transaction, value: FilterState, callbacks: FilterCallbacks): FilterState {
  const meta = tr.getMeta(filterKey) as FilterMeta | undefined;
  if (meta && "enabled" in meta) {
    callbacks.onEnabledChange(meta.enabled);
    // Off clears every filter; on starts with none.
    const kept = meta.enabled ? { filters: value.filters, touched: value.touched } : { filters: {}, touched: new Set<number>() };
    return withHidden(tr.doc, { enabled: meta.enabled, ...kept });
  }
  if (meta && "key" in meta) {
    const filters = { ...value.filters };
    if (meta.filter) filters[meta.key] = meta.filter;
    else delete filters[meta.key];
    callbacks.onFilterChange(meta.key, meta.filter);
    return withHidden(tr.doc, { enabled: value.enabled, filters, touched: new Set() });
  }
  if (!value.enabled || Object.keys(value.filters).length === 0) return value;
  if (meta && "touch" in meta) {
    const item = enclosingListItem(tr.doc.resolve(meta.touch));
    if (!item || value.touched.has(item.pos)) return value;
    return withHidden(tr.doc, { ...value, touched: new Set([...value.touched, item.pos]) });
  }
  if (!tr.docChanged) return value;
  return withHidden(tr.doc, { enabled: value.enabled, filters: value.filters, touched: touchedAfter(tr, value.touched) });
}

const dispatchMeta = (view: EditorView, meta: FilterMeta) => view.dispatch(view.state.tr.setMeta(filterKey, meta).setMeta("addToHistory", false));

/** Stores a filter for a branch (null clears it); the touched rows go. */
export const setFilter = (view: EditorView, key: string, filter: Filter | null) => dispatchMeta(view, { key, filter });

/** Switches branch filters on or off; nothing when they already are. */
export function setFiltersEnabled(view: EditorView, enabled: boolean): void {
  if (filterKey.getState(view.state)?.enabled !== enabled) dispatchMeta(view, { enabled });
}

/** Keeps the row around a position shown, as the find does for its current match. */
export function touchRow(view: EditorView, pos: number): void {
  if (filterKey.getState(view.state)?.enabled) dispatchMeta(view, { touch: pos });
}

/** How many rows a branch's own filter hides. */
export const hiddenCount = (state: EditorState, key: string) => itemsIn(state.doc, filterKey.getState(state)?.hiddenByBranch.get(key) ?? []);

/** The `filterState` plug-in over the note's stored switch and filters. */
export function filterStatePlugin(enabled: boolean, stored: Readonly<Record<string, Filter>>, callbacks: FilterCallbacks, view: (view: EditorView) => { update(): void; destroy(): void }): Plugin<FilterState> {
  return new Plugin<FilterState>({
    key: filterKey,
    state: {
      init: (_config, state) => withHidden(state.doc, { enabled, filters: stored, touched: new Set() }),
      apply: (tr, value) => nextState(tr, value, callbacks),
    },
    props: {
      decorations: (state) => filterKey.getState(state)?.decorations,
    },
    view,
  });
}
