// Branch filters as the rich editor mounts them: the `filterState` and `filterClipboard` plug-ins
// over the note's stored filters, the funnels in the gutter, the filter form and the switch.
import { reactive, ref } from "vue";
import { serializerCtx } from "@milkdown/kit/core";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import type { Rect } from "../../../popups/placePopup";
import { gutterMarks } from "../gutterMarks";
import { defineGroup, type GroupPopup } from "../noteSyntaxGroup";
import { itemText } from "../fold/foldRanges";
import FilterPopover from "./FilterPopover.vue";
import { filterClipboard } from "./filterClipboard";
import { filterHandOver } from "./filterHandOver";
import { branchesOf, filterKey, filterStatePlugin, hiddenCount, setFilter, setFiltersEnabled } from "./filterPlugin";
import { branchTags, emptyFilter, readFilter, type Filter } from "./filterRows";
import "./filters.css";

interface FilterForm {
  active: boolean;
  anchorRect: Rect | null;
  branchKey: string;
  branchLabel: string;
  availableTags: { name: string; count: number }[];
  current: Filter;
}

const closedForm = (): FilterForm => ({ active: false, anchorRect: null, branchKey: "", branchLabel: "", availableTags: [], current: emptyFilter() });

export const filterGroup = defineGroup("filters", (host) => {
  const stored = host.viewState;
  const enabled = ref(stored.filtersEnabled);
  const form = reactive(closedForm());
  const handOver = filterHandOver(host.noteId(), (noteId, key, filter) => host.onFilterChange(noteId, key, filter && { ...filter }));
  const filters = Object.fromEntries(Object.entries(stored.filters).map(([key, value]) => [key, readFilter(value)]));

  function openForm(view: EditorView, key: string, funnel: HTMLElement): void {
    const branch = branchesOf(view.state.doc).find((range) => range.key === key);
    if (!branch) return;
    const subPos = branch.hideRanges[0]![0];
    // The sub-list stands directly in the branch's own item.
    const item = view.state.doc.resolve(subPos).parent;
    const rect = funnel.getBoundingClientRect();
    Object.assign(form, {
      active: true,
      anchorRect: { left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom },
      branchKey: key,
      branchLabel: itemText(item),
      availableTags: branchTags(view.state.doc.nodeAt(subPos)!),
      current: filterKey.getState(view.state)?.filters[key] ?? emptyFilter(),
    });
  }

  const plugin = filterStatePlugin(stored.filtersEnabled, filters, {
    onFilterChange: (key, filter) => handOver.change(key, filter),
    onEnabledChange: (next) => {
      enabled.value = next;
      if (!next) Object.assign(form, closedForm());
      host.onFiltersEnabledChange(next);
    },
  }, (view) => {
    const funnels = gutterMarks(view, {
      overlayClass: "tsl-filter-overlay",
      markClass: "tsl-filter-funnel",
      marks: () => {
        const state = filterKey.getState(view.state);
        if (!state?.enabled) return null;
        return branchesOf(view.state.doc).map((branch) => ({
          key: branch.key,
          pos: branch.arrowPos,
          render: (funnel: HTMLElement) => {
            const active = state.filters[branch.key] !== undefined;
            const hidden = active ? hiddenCount(view.state, branch.key) : 0;
            funnel.dataset.filterKey = branch.key;
            funnel.dataset.active = String(active);
            funnel.dataset.hiddenCount = String(hidden);
            funnel.classList.toggle("tsl-filter-funnel--active", active);
            if (!funnel.firstChild) funnel.append(Object.assign(document.createElement("span"), { className: "tsl-filter-funnel-icon" }), Object.assign(document.createElement("span"), { className: "tsl-filter-funnel-badge" }));
            const badge = funnel.lastElementChild as HTMLElement;
            badge.textContent = hidden > 0 ? String(hidden) : "";
            badge.hidden = hidden === 0;
          },
        }));
      },
      press: (key, funnel) => openForm(view, key, funnel),
    });
    return { update: () => funnels.redraw(), destroy: () => funnels.destroy() };
  });

  const change = (filter: Filter) =>
    host.withView((view) => {
      form.current = filter;
      setFilter(view, form.branchKey, filter);
    });

  const popups: GroupPopup[] = [
    {
      component: FilterPopover,
      props: () => ({ visible: form.active, anchorRect: form.anchorRect, branchLabel: form.branchLabel, availableTags: form.availableTags, current: form.current }),
      on: {
        change,
        clear: () =>
          host.withView((view) => {
            setFilter(view, form.branchKey, null);
            Object.assign(form, closedForm());
          }),
        cancel: () => Object.assign(form, closedForm()),
      },
    },
  ];

  return {
    plugins: [$prose(() => plugin), $prose((ctx) => filterClipboard((doc) => ctx.get(serializerCtx)(doc)))],
    form,
    popups,
    switches: { filters: { enabled, set: (next: boolean) => host.withView((view) => setFiltersEnabled(view, next)) } },
    /** Hands over a pending filter change now (the note editor's save points call it too). */
    flush: handOver.flush,
    dispose: () => handOver.flush(),
  };
});
