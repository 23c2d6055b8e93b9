// One action at a time under a busy flag: a request that comes while the flag is set is dropped.
import type { Ref } from "vue";

export async function whileFree(busy: Ref<boolean>, action: () => Promise<void>): Promise<void> {
  if (busy.value) return;
  busy.value = true;
  try {
    await action();
  } finally {
    busy.value = false;
  }
}
