// What the note editor reads from the shown editor when the context menu opens, and the late
// arrival of a misspelling's suggestions, kept only while the same menu is still open.
import { ref } from "vue";
import type { ConvertibleCounts, Misspelling, ShownEditor } from "../noteTextEditor";

/** The misspelling under the pointer; suggestions stay null until the store answers. */
export interface MenuSpelling extends Misspelling {
  suggestions: string[] | null;
}

export interface ContextMenuFacts {
  x: number;
  y: number;
  hasSelection: boolean;
  insertPos: number;
  isChecklistItem: boolean;
  hasSecretsInSelection: boolean;
  convertible: ConvertibleCounts;
  spelling: MenuSpelling | null;
}

export interface ContextMenuOptions {
  editor: () => ShownEditor | null;
  spellcheckEnabled: () => boolean;
  /** Whether the selection touches checklist items; only the rich editor knows. */
  selectionHasChecklistItems: () => boolean;
  suggest: (word: string) => Promise<string[]>;
}

export function contextMenuState(options: ContextMenuOptions) {
  const facts = ref<ContextMenuFacts | null>(null);
  // The selection the right click was made on. The release of the button may reach the editor
  // as a plain click (WebKit's automation sends it so) and collapse it before an item is pressed.
  let restoreSelection = () => {};

  function open(x: number, y: number): void {
    const shown = options.editor();
    if (!shown) return;
    const misspelling = options.spellcheckEnabled() ? (shown.spellingAt?.(x, y) ?? null) : null;
    const opened: ContextMenuFacts = {
      x,
      y,
      hasSelection: shown.hasSelection(),
      insertPos: shown.getCursorPos() ?? 0,
      isChecklistItem: options.selectionHasChecklistItems(),
      hasSecretsInSelection: shown.hasSecretsInSelection(),
      convertible: shown.convertibleInSelection?.() ?? { time: 0, number: 0 },
      spelling: misspelling ? { ...misspelling, suggestions: null } : null,
    };
    facts.value = opened;
    restoreSelection = shown.keepSelection();
    if (!misspelling) return;
    const settle = (suggestions: string[]) => {
      // Only the menu opened at this very point takes the answer; a newer one asked its own.
      const current = facts.value;
      if (current?.spelling && current.x === x && current.y === y) current.spelling.suggestions = suggestions;
    };
    options.suggest(misspelling.word).then(settle, () => settle([]));
  }

  return {
    facts,
    open,
    close: () => (facts.value = null),
    /** Puts back the selection the open menu was made on, when the text has not changed since. */
    restoreSelection: () => restoreSelection(),
  };
}
