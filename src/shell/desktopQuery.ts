// Whether a media query matches, followed while the component that asks is mounted; the page's
// width in its own pixels; and the layout the two choose.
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

/** The narrowest the note editor may get beside docked panels: a column of text still readable. */
export const readableEditorWidth = 240;

/**
 * The page's width in its own pixels: the window's width divided by the interface zoom (`zoom`),
 * which the window's media queries do not count. Followed on resizes and on changes of the root's zoom.
 */
export function usePageWidth(zoom: () => number): Readonly<Ref<number>> {
  const width = ref(window.innerWidth / zoom());
  const update = () => (width.value = window.innerWidth / zoom());
  const zoomWatch = new MutationObserver(update);
  onMounted(() => {
    update();
    window.addEventListener("resize", update);
    zoomWatch.observe(document.documentElement, { attributes: true, attributeFilter: ["style"] });
  });
  onBeforeUnmount(() => {
    window.removeEventListener("resize", update);
    zoomWatch.disconnect();
  });
  return width;
}

export type Layout = "docked" | "focused";

/**
 * Narrow pages are always focused, and so is a page whose docked panels, each at its narrowest
 * (`dockedNeeds`, page pixels), would leave the editor less than a readable width; wide ones
 * follow the setting.
 */
export function layoutFor(pageWidth: number, desktopLayoutMode: Layout, dockedNeeds = 0): Layout {
  if (pageWidth < desktopMinWidth) return "focused";
  if (pageWidth - dockedNeeds < readableEditorWidth) return "focused";
  return desktopLayoutMode;
}
