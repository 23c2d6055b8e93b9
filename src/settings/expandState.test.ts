import { beforeEach, describe, expect, it } from "vitest";
import { expandState, toggledIdsKey } from "./expandState";

describe("expandState", () => {
  beforeEach(() => localStorage.clear());

  it("reads the stored ids, and nothing from a value that is no list", () => {
    for (const [stored, expected] of [
      [null, []],
      ["{broken", []],
      ['{"a": 1}', []],
      ['["a", 2, "b"]', ["a", "b"]],
    ] as const) {
      if (stored === null) localStorage.removeItem(toggledIdsKey);
      else localStorage.setItem(toggledIdsKey, stored);
      expect([...expandState(() => false).manuallyToggled.value], String(stored)).toStrictEqual(expected);
    }
  });

  it("marks the rows that differ from the default, so a new default flips only the untoggled rows", () => {
    let expandByDefault = false;
    const state = expandState(() => expandByDefault);
    expect(state.isExpanded("a")).toBe(false);
    state.toggle("a");
    expect([state.isExpanded("a"), state.isExpanded("b")]).toStrictEqual([true, false]);
    expect(localStorage.getItem(toggledIdsKey)).toBe('["a"]');
    expandByDefault = true;
    expect([state.isExpanded("a"), state.isExpanded("b")]).toStrictEqual([false, true]);
  });

  it("forces, removes and sets many rows at once against the default", () => {
    let expandByDefault = false;
    const state = expandState(() => expandByDefault);
    state.forceExpand("a");
    state.forceExpand("a");
    expect([...state.manuallyToggled.value]).toStrictEqual(["a"]);
    expandByDefault = true;
    state.forceExpand("a");
    expect(state.manuallyToggled.value.size).toBe(0);
    state.collapseAll(["a", "b"]);
    expect([state.isExpanded("a"), state.isExpanded("b"), state.isExpanded("c")]).toStrictEqual([false, false, true]);
    state.expandAll(["a"]);
    state.removeNote("b");
    expect(localStorage.getItem(toggledIdsKey)).toBe("[]");
    state.toggle("c");
    state.clearAll();
    expect(JSON.parse(localStorage.getItem(toggledIdsKey)!)).toStrictEqual([]);
  });

  it("replaces the set on every change, so watchers see it", () => {
    const state = expandState(() => false);
    const before = state.manuallyToggled.value;
    state.toggle("a");
    expect(state.manuallyToggled.value).not.toBe(before);
  });
});
