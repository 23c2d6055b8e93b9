// The stack of open pop-up layers, oldest first. It decides which layer Escape closes, which
// layers an outside press closes and how the layers are stacked.
import { shallowReactive } from "vue";

export type OutsideMode = "close" | "unchanged" | "ignore";
export type CloseReason = "escape" | "outside" | "back";

export interface PopupLayer {
  el: () => HTMLElement | null;
  /** The elements that count as inside: the anchor element first, then the pop-up's own list. */
  inside: () => readonly Element[];
  /** Whether Escape may close the layer now. */
  escape: () => boolean;
  outside: () => OutsideMode;
  /** Whether the user changed anything in the layer since it opened. */
  changed: () => boolean;
  /** Hover cards are never the target of Escape. */
  card: boolean;
  close: (reason: CloseReason) => void;
}

const layers = shallowReactive<PopupLayer[]>([]);
let listening = false;

// An element of the rich editor: Escape there is the editor's first.
const richEditorSelector = ".ProseMirror";

function isInsideRichEditor(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(richEditorSelector) !== null;
}

/** Escape: the top layer that Escape may close closes (the window's keys run this). */
export function closeTopOnEscape(event: KeyboardEvent): void {
  const top = [...layers].reverse().find((layer) => !layer.card);
  if (!top || !top.escape()) return;
  if (isInsideRichEditor(event.target)) {
    setTimeout(() => {
      if (layers.includes(top) && top.escape()) top.close("escape");
    }, 0);
    return;
  }
  event.preventDefault();
  event.stopPropagation();
  top.close("escape");
}

function holds(layer: PopupLayer, target: Node): boolean {
  if (layer.el()?.contains(target)) return true;
  return layer.inside().some((element) => element.contains(target));
}

function onPointerDown(event: PointerEvent): void {
  const target = event.target;
  if (!(target instanceof Node)) return;
  const passed: PopupLayer[] = [];
  for (const layer of [...layers].reverse()) {
    const mode = layer.outside();
    if (holds(layer, target) || mode === "ignore" || (mode === "unchanged" && layer.changed())) break;
    passed.push(layer);
  }
  for (const layer of passed) layer.close("outside");
}

/** Puts the layer on top; the answer takes it off again. */
export function registerLayer(layer: PopupLayer): () => void {
  if (!listening) {
    window.addEventListener("pointerdown", onPointerDown, true);
    listening = true;
  }
  layers.push(layer);
  return () => {
    const index = layers.indexOf(layer);
    if (index >= 0) layers.splice(index, 1);
  };
}

/** The layer's stacking order inside the host: its place in the stack, counted from 1. */
export function layerZIndex(layer: PopupLayer): number {
  const index = layers.indexOf(layer);
  return (index < 0 ? layers.length : index) + 1;
}
