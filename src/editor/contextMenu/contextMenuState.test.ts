import { describe, expect, it, vi } from "vitest";
import type { ShownEditor } from "../noteTextEditor";
import { contextMenuState } from "./contextMenuState";
import { eventually } from "../../testing/eventually";

describe("the context menu's misspelling", () => {
  function fakeEditor(): ShownEditor {
    return {
      hasSelection: () => false,
      keepSelection: () => () => {},
      getCursorPos: () => 3,
      hasSecretsInSelection: () => false,
      spellingAt: (x: number) => ({ word: x < 100 ? "helo" : "wrld", from: 0, to: 4 }),
    } as unknown as ShownEditor;
  }

  it("is left out while spell checking is off", () => {
    const menu = contextMenuState({ editor: fakeEditor, spellcheckEnabled: () => false, selectionHasChecklistItems: () => false, suggest: vi.fn() });
    menu.open(10, 10);
    expect(menu.facts.value?.spelling).toBeNull();
  });

  it("takes suggestions only for the menu still open where it was asked; a failure gives none", async () => {
    const answers: Record<string, { resolve: (words: string[]) => void; reject: (error: Error) => void }> = {};
    const suggest = (word: string) => new Promise<string[]>((resolve, reject) => (answers[word] = { resolve, reject }));
    const menu = contextMenuState({ editor: fakeEditor, spellcheckEnabled: () => true, selectionHasChecklistItems: () => false, suggest });
    menu.open(10, 10);
    expect(menu.facts.value?.spelling).toEqual({ word: "helo", from: 0, to: 4, suggestions: null });
    menu.close();
    menu.open(200, 10);
    answers.helo!.resolve(["hello"]);
    await Promise.resolve();
    expect(menu.facts.value?.spelling?.suggestions).toBeNull();
    answers.wrld!.reject(new Error("no dictionary"));
    await eventually(() => expect(menu.facts.value?.spelling?.suggestions).toEqual([]));
  });
});
