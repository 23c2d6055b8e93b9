// Whether menus dock to the bottom edge: the ribbon on a coarse pointer, where a menu beside its
// anchor would sit under the finger or the on-screen keyboard.
import { computed, type ComputedRef, type CSSProperties } from "vue";
import { useMediaQuery } from "./desktopQuery";
import { useMenuStyle, useRibbonSide } from "./rootProvides";
import { isAndroid, useKeyboardInset, viewportHeight } from "./viewportInsets";

const edge = "8px";

/** The style of a docked pop-up: fixed near the bottom edge, on the ribbon's side. */
export function dockStyle(ribbonSide: "left" | "right", keyboardInset: number, height: number): CSSProperties {
  return {
    position: "fixed",
    top: "auto",
    left: ribbonSide === "left" ? edge : "auto",
    right: ribbonSide === "left" ? "auto" : edge,
    width: "min(520px, calc(100vw - 16px))",
    maxWidth: "none",
    bottom: keyboardInset > 0 ? `${keyboardInset + 8}px` : "calc(12px + env(safe-area-inset-bottom))",
    maxHeight: `${Math.max(160, Math.round(height - 24))}px`,
    overflowY: "auto",
    boxSizing: "border-box",
  };
}

export function useMenuDock(): { docked: ComputedRef<boolean>; dockStyle: ComputedRef<CSSProperties> } {
  const menuStyle = useMenuStyle();
  const ribbonSide = useRibbonSide();
  const coarse = useMediaQuery("(pointer: coarse)");
  const inset = useKeyboardInset();
  return {
    docked: computed(() => menuStyle?.value === "ribbon" && (coarse.value || isAndroid())),
    dockStyle: computed(() => dockStyle(ribbonSide?.value ?? "right", inset.value, viewportHeight())),
  };
}
