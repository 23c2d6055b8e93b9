// What an on-screen keyboard covers of the window, and whether the page runs on Android.
import { readonly, ref, type Ref } from "vue";

/** Whether the user agent names Android, in any letter case. */
export function isAndroid(): boolean {
  return /android/i.test(navigator.userAgent);
}

/** The visual viewport's height, or the window's inner height where there is none. */
export function viewportHeight(): number {
  return window.visualViewport?.height ?? window.innerHeight;
}

function coveredAtBottom(): number {
  const viewport = window.visualViewport;
  if (!viewport) return 0;
  return Math.max(0, Math.round(window.innerHeight - viewport.offsetTop - viewport.height));
}

let inset: Readonly<Ref<number>> | null = null;

/** CSS pixels at the bottom that an on-screen keyboard covers; one set of listeners per page. */
export function useKeyboardInset(): Readonly<Ref<number>> {
  if (inset) return inset;
  const value = ref(coveredAtBottom());
  const update = () => (value.value = coveredAtBottom());
  window.visualViewport?.addEventListener("resize", update);
  window.visualViewport?.addEventListener("scroll", update);
  inset = readonly(value);
  return inset;
}
