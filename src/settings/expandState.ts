// Which tree rows are expanded: the ids whose state differs from the default that the setting
// expandNewByDefault gives, kept under their own storage key.
import { readonly, shallowRef } from "vue";

export const toggledIdsKey = "tessaline-toggled-ids";

function loadToggled(): Set<string> {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(toggledIdsKey) ?? "null");
    if (Array.isArray(stored)) return new Set(stored.filter((id): id is string => typeof id === "string"));
  } catch {
    // Unparsable: as if nothing were stored.
  }
  return new Set();
}

export function expandState(expandNewByDefault: () => boolean) {
  const toggled = shallowRef(loadToggled());

  // Every change replaces the set, so that watchers of it see a new value.
  function change(edit: (ids: Set<string>) => void): void {
    const next = new Set(toggled.value);
    edit(next);
    toggled.value = next;
    localStorage.setItem(toggledIdsKey, JSON.stringify([...next]));
  }

  // The row takes the state `expanded` by being in the set or not.
  function setExpanded(ids: Set<string>, id: string, expanded: boolean): void {
    if (expanded !== expandNewByDefault()) ids.add(id);
    else ids.delete(id);
  }

  return {
    manuallyToggled: readonly(toggled),
    isExpanded: (id: string) => toggled.value.has(id) !== expandNewByDefault(),
    toggle: (id: string) => change((ids) => (ids.has(id) ? ids.delete(id) : ids.add(id))),
    forceExpand: (id: string) => change((ids) => setExpanded(ids, id, true)),
    removeNote: (id: string) => change((ids) => ids.delete(id)),
    clearAll: () => change((ids) => ids.clear()),
    expandAll: (ids: Iterable<string>) => change((set) => [...ids].forEach((id) => setExpanded(set, id, true))),
    collapseAll: (ids: Iterable<string>) => change((set) => [...ids].forEach((id) => setExpanded(set, id, false))),
  };
}

export type ExpandState = ReturnType<typeof expandState>;
