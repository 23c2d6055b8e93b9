// What the application root provides to every screen inside it, under the keys they inject.
import { inject, type Ref } from "vue";
import type { Settings } from "../settings/settingsDefaults";
import type { FocusedLayers } from "./focusedLayers";

export const focusedNavKey = "focusedNav";
export const menuStyleKey = "menuStyle";
export const ribbonSideKey = "ribbonSide";

/** The window's back stack, or null outside the application root. */
export function useFocusedNav(): FocusedLayers | null {
  return inject<FocusedLayers | null>(focusedNavKey, null);
}

export function useMenuStyle(): Readonly<Ref<Settings["menuStyle"]>> | null {
  return inject<Readonly<Ref<Settings["menuStyle"]>> | null>(menuStyleKey, null);
}

export function useRibbonSide(): Readonly<Ref<Settings["ribbonSide"]>> | null {
  return inject<Readonly<Ref<Settings["ribbonSide"]>> | null>(ribbonSideKey, null);
}
