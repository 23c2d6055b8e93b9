// What the application root provides to every screen inside it, under the keys they inject.
import { inject, type Ref } from "vue";
import type { FocusedLayers } from "./focusedLayers";

export type MenuStyle = "submenus" | "ribbon";
export type RibbonSide = "right" | "left";

export const focusedNavKey = "focusedNav";
export const menuStyleKey = "menuStyle";
export const ribbonSideKey = "ribbonSide";
export const editorFontOverrideKey = "editorFontOverride";

/** The window's back stack, or null outside the application root. */
export function useFocusedNav(): FocusedLayers | null {
  return inject<FocusedLayers | null>(focusedNavKey, null);
}

export function useMenuStyle(): Readonly<Ref<MenuStyle>> | null {
  return inject<Readonly<Ref<MenuStyle>> | null>(menuStyleKey, null);
}

export function useRibbonSide(): Readonly<Ref<RibbonSide>> | null {
  return inject<Readonly<Ref<RibbonSide>> | null>(ribbonSideKey, null);
}

/** The appearance override of the editor's font size (absent: the theme's own), or null outside the root. */
export function useEditorFontOverride(): Readonly<Ref<string | undefined>> | null {
  return inject<Readonly<Ref<string | undefined>> | null>(editorFontOverrideKey, null);
}
