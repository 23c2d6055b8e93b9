// The ribbon's levels: closed, the group row, the formatting level or one symbol menu's items.
// Opening a symbol menu notes whether the cursor stood in a list item, which some items need.
import { ref } from "vue";
import type { SymbolGroup } from "./editorTools";

export type RibbonLevel = null | "format" | SymbolGroup;

export function ribbonState(inListItem: () => boolean) {
  const open = ref(false);
  const level = ref<RibbonLevel>(null);
  const inList = ref(false);

  function close(): void {
    open.value = false;
    level.value = null;
  }

  return {
    open,
    level,
    inList,
    close,
    /** Opens at the group row. */
    show(): void {
      open.value = true;
      level.value = null;
    },
    goTo(next: Exclude<RibbonLevel, null>): void {
      if (next !== "format") inList.value = inListItem();
      level.value = next;
    },
    /** Escape or a back step: from a level to the group row, from the group row closed. */
    back(): void {
      if (level.value !== null) level.value = null;
      else close();
    },
  };
}
