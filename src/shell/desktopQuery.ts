// Whether a media query matches, followed while the component that asks is mounted.
import { onBeforeUnmount, onMounted, ref, type Ref } from "vue";

/** The narrowest window that may use the docked layout; narrower ones always use the focused one. */
export const desktopMinWidth = 768;

/** False until the component mounts, then the query's state, updated on each change. */
export function useMediaQuery(query: string): Readonly<Ref<boolean>> {
  const matches = ref(false);
  let list: MediaQueryList | null = null;
  const update = () => (matches.value = list?.matches ?? false);
  onMounted(() => {
    list = window.matchMedia(query);
    update();
    list.addEventListener("change", update);
  });
  onBeforeUnmount(() => list?.removeEventListener("change", update));
  return matches;
}

/** Whether the window is wide enough for the docked layout; false at the very first render. */
export function useIsDesktop(): Readonly<Ref<boolean>> {
  return useMediaQuery(`(min-width: ${desktopMinWidth}px)`);
}

export type Layout = "docked" | "focused";

/** Narrow windows are always focused; wide ones follow the setting. */
export function layoutFor(isDesktop: boolean, desktopLayoutMode: Layout): Layout {
  return isDesktop ? desktopLayoutMode : "focused";
}
