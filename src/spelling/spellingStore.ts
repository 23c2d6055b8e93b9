// The spelling service's state as the page knows it: whether this system checks spelling at all,
// and the dictionaries and personal words of the last status the backend gave.
import { computed, readonly, shallowRef } from "vue";
import { backendApi } from "../api/backendApi";
import type { SpellingStatus } from "../api/commands/spelling";
import { isAndroid } from "../shell/viewportInsets";

const status = shallowRef<SpellingStatus | null>(null);
let refreshing: Promise<void> | null = null;

export const spellingStore = {
  /** Fixed at start; there is no spell checking on Android. */
  supported: !isAndroid(),
  status: readonly(status),
  hasActiveDictionary: computed(() => status.value?.dictionaries.some((dictionary) => dictionary.active) ?? false),
  /** Reads the status again; one read at a time, later callers wait for the one under way. */
  refresh(): Promise<void> {
    refreshing ??= backendApi
      .spellStatus()
      .then((answer) => void (status.value = answer))
      .finally(() => (refreshing = null));
    return refreshing;
  },
};
