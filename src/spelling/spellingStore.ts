// The spelling service's state as the page knows it: whether this system checks spelling at all,
// the dictionaries and personal words of the last status the backend gave, the words ignored for
// this page's life, and the check results of texts already seen, shared by every editor.
import { computed, readonly, ref, shallowRef } from "vue";
import { backendApi } from "../api/backendApi";
import type { MisspelledRange, SpellingStatus } from "../api/commands/spelling";
import { isAndroid } from "../shell/viewportInsets";

/** The most texts whose results are kept; past it the cache starts again empty. */
export const spellingCacheLimit = 4000;

export function createSpellingStore(supported = !isAndroid()) {
  const status = shallowRef<SpellingStatus | null>(null);
  // Bumped whenever what counts as misspelled may have changed: every editor checks again.
  const generation = ref(0);
  const ignored = new Set<string>();
  const cache = new Map<string, MisspelledRange[]>();
  let refreshing: Promise<void> | null = null;
  const hasActiveDictionary = computed(() => status.value?.dictionaries.some((dictionary) => dictionary.active) ?? false);

  const changed = () => {
    cache.clear();
    generation.value += 1;
  };
  const replaceStatus = (next: SpellingStatus) => {
    status.value = next;
    changed();
  };
  const keyOf = (text: string, markdown: boolean) => `${markdown ? "m" : "p"}\u0000${text}`;

  function refresh(): Promise<void> {
    refreshing ??= backendApi
      .spellStatus()
      .then(replaceStatus)
      .finally(() => (refreshing = null));
    return refreshing;
  }

  /** The misspelled ranges of each text; only texts not seen before go to the backend, in one call. */
  async function check(texts: readonly string[], markdown: boolean): Promise<MisspelledRange[][]> {
    if (!supported) return texts.map(() => []);
    // An unknown status counts as no dictionary.
    if (!status.value) await refresh().catch(() => {});
    if (!hasActiveDictionary.value) return texts.map(() => []);
    const fresh = [...new Set(texts.filter((text) => !cache.has(keyOf(text, markdown))))];
    if (fresh.length > 0) {
      const answer = await backendApi.spellCheck(fresh, markdown);
      if (cache.size + fresh.length > spellingCacheLimit) cache.clear();
      fresh.forEach((text, index) => cache.set(keyOf(text, markdown), answer[index] ?? []));
    }
    return texts.map((text) =>
      (cache.get(keyOf(text, markdown)) ?? []).filter(([start, end]) => !ignored.has(text.slice(start, end))),
    );
  }

  return {
    /** Fixed at start; there is no spell checking on Android. */
    supported,
    status: readonly(status),
    generation: readonly(generation),
    hasActiveDictionary,
    refresh,
    check,
    /** At most five suggestions. */
    suggest: (word: string) => backendApi.spellSuggest(word).then((words) => words.slice(0, 5)),
    addWord: (word: string) => backendApi.spellAddWord(word).then(replaceStatus),
    removeWord: (word: string) => backendApi.spellRemoveWord(word).then(replaceStatus),
    /** For this page's life only: never stored, never sent. */
    ignore(word: string): void {
      ignored.add(word);
      changed();
    },
    addDictionary: () => backendApi.spellAddDictionary().then(replaceStatus),
    removeDictionary: (name: string) => backendApi.spellRemoveDictionary(name).then(replaceStatus),
    setDictionaryActive: (name: string, active: boolean) => backendApi.spellSetDictionaryActive(name, active).then(replaceStatus),
  };
}

export type SpellingStore = ReturnType<typeof createSpellingStore>;

/** The page's one store. */
export const spellingStore = createSpellingStore();
