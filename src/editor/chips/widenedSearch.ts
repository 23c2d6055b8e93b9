// The search of a picker whose rows start in a narrow scope and widen to every note by its "more"
// button or Tab; the field keeps the focus across the widening and takes it once the pop-up is placed.
import { nextTick, ref, type Ref } from "vue";

export function useWidenedSearch<Scope extends string>(field: Ref<HTMLInputElement | null>, narrow: Scope, wide: Scope) {
  const search = ref("");
  const scope = ref(narrow) as Ref<Scope>;
  const focusField = () => field.value?.focus({ preventScroll: true });

  async function widen(): Promise<void> {
    scope.value = wide;
    await nextTick();
    focusField();
  }

  return {
    search,
    scope,
    widen,
    /** Back to an empty search in the narrow scope, for a new opening. */
    reset(): void {
      search.value = "";
      scope.value = narrow;
    },
    /** The Tab key of the picker: it widens while `canWiden` holds, and answers whether it acted. */
    widenOnTab: (canWiden: () => boolean) => (): boolean => {
      if (!canWiden()) return false;
      void widen();
      return true;
    },
    // The pop-up shows from the render after its placing: only then can its field take the focus.
    focusFirst: () => nextTick(focusField),
  };
}
