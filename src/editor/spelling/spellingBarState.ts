// The note editor's walk through the misspellings of the open note: which one is current, its
// suggestions (asked once per word while the bar is open), the fixes, and the bar closing itself
// 1.5 s after the last misspelling went.
import { computed, ref, watch } from "vue";
import { reportError } from "../../api/toasts";
import { t } from "../../i18n/messages";
import type { SpellingStore } from "../../spelling/spellingStore";
import type { Misspelling, ShownEditor } from "../noteTextEditor";

export const emptyBarCloseMs = 1500;

export function spellingBarState(options: { editor: () => ShownEditor | null; enabled: () => boolean; store: SpellingStore }) {
  const open = ref(false);
  const step = ref(0);
  const suggestions = ref<string[] | null>(null);
  const asked = new Map<string, string[]>();
  let closeTimer: ReturnType<typeof setTimeout> | null = null;

  const list = computed<Misspelling[]>(() => (options.enabled() && options.store.supported ? (options.editor()?.spellings ?? []) : []));
  const current = computed(() => (list.value.length === 0 ? null : list.value[step.value % list.value.length]!));
  const index = computed(() => (list.value.length === 0 ? 0 : step.value % list.value.length));
  const sameCount = computed(() => list.value.filter((m) => m.word === current.value?.word).length);
  const context = computed(() => (current.value ? (options.editor()?.spellingContext?.(current.value) ?? null) : null));

  const stopTimer = () => {
    if (closeTimer !== null) clearTimeout(closeTimer);
    closeTimer = null;
  };
  function close(): void {
    stopTimer();
    if (!open.value) return;
    open.value = false;
    options.editor()?.showSpelling?.(null);
  }

  watch(
    () => (open.value ? current.value : null),
    (shown) => open.value && options.editor()?.showSpelling?.(shown),
  );
  watch(
    () => (open.value ? current.value?.word : undefined),
    (word) => {
      if (word === undefined) return;
      const known = asked.get(word);
      suggestions.value = known ?? null;
      if (known) return;
      options.store.suggest(word).then(
        (found) => {
          asked.set(word, found);
          if (current.value?.word === word) suggestions.value = found;
        },
        () => current.value?.word === word && (suggestions.value = []),
      );
    },
  );
  watch(
    () => open.value && list.value.length === 0,
    (empty) => {
      stopTimer();
      if (empty) closeTimer = setTimeout(close, emptyBarCloseMs);
    },
  );

  const replace = (misspelling: Misspelling, replacement: string) =>
    options.editor()?.replaceWord?.(misspelling.from, misspelling.to, misspelling.word, replacement) ?? false;

  return {
    open,
    list,
    current,
    index,
    sameCount,
    context,
    suggestions,
    /** Opens the bar at the first misspelling; the caller closes find first. */
    show(): void {
      asked.clear();
      step.value = 0;
      open.value = true;
    },
    close,
    next: () => void (step.value += 1),
    prev: () => void (step.value += list.value.length - 1),
    fix(replacement: string): void {
      if (current.value && replacement !== "") replace(current.value, replacement);
    },
    /** Every occurrence of the current word, from the last in the note to the first. */
    fixAll(replacement: string): void {
      const word = current.value?.word;
      if (word === undefined || replacement === "") return;
      for (const misspelling of list.value.filter((m) => m.word === word).reverse()) replace(misspelling, replacement);
    },
    add(): void {
      const word = current.value?.word;
      if (word === undefined) return;
      options.store.addWord(word).catch((error: unknown) => reportError(t("noteContextMenu.spellingAdd", { word }), error));
    },
    ignore(): void {
      if (current.value) options.store.ignore(current.value.word);
    },
  };
}

export type SpellingBarState = ReturnType<typeof spellingBarState>;
