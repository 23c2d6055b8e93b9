// The fold arrows: one overlay over the editor element, one arrow per fold range reused by its key,
// each centred on the line of its position; redrawn after every update and window resize.
import type { EditorView } from "@milkdown/kit/prose/view";
import type { FoldRange } from "./foldRanges";

export interface ArrowSource {
  /** The fold ranges and the closed keys while folding is on; null while it is off. */
  shown(): { folds: readonly FoldRange[]; folded: ReadonlySet<string> } | null;
  press(key: string): void;
}

/** The middle of the line at a position, from the top of the editor element; null without layout. */
function lineMiddle(view: EditorView, pos: number, top: number): number | null {
  try {
    const coords = view.coordsAtPos(Math.min(pos, view.state.doc.content.size));
    return (coords.top + coords.bottom) / 2 - top;
  } catch {
    return null;
  }
}

export function foldArrows(view: EditorView, source: ArrowSource) {
  const arrows = new Map<string, HTMLElement>();
  let overlay: HTMLElement | null = null;

  function arrowFor(key: string): HTMLElement {
    let arrow = arrows.get(key);
    if (!arrow) {
      arrow = document.createElement("span");
      arrow.className = "tsl-fold-arrow";
      arrow.contentEditable = "false";
      arrow.dataset.foldKey = key;
      arrow.addEventListener("mousedown", (event) => {
        event.preventDefault();
        event.stopPropagation();
        source.press(key);
      });
      arrows.set(key, arrow);
      overlay!.append(arrow);
    }
    return arrow;
  }

  function clear(): void {
    for (const arrow of arrows.values()) arrow.remove();
    arrows.clear();
  }

  function redraw(): void {
    const shown = source.shown();
    const parent = view.dom.parentElement;
    if (!shown || !parent) return clear();
    if (!overlay) {
      overlay = document.createElement("div");
      overlay.className = "tsl-fold-overlay";
      parent.append(overlay);
    }
    Object.assign(overlay.style, {
      top: `${view.dom.offsetTop}px`,
      left: `${view.dom.offsetLeft}px`,
      width: `${view.dom.offsetWidth}px`,
      height: `${view.dom.offsetHeight}px`,
    });
    const top = view.dom.getBoundingClientRect().top;
    const live = new Set<string>();
    for (const fold of shown.folds) {
      live.add(fold.key);
      const arrow = arrowFor(fold.key);
      arrow.textContent = shown.folded.has(fold.key) ? "▸" : "▾";
      const middle = lineMiddle(view, fold.arrowPos, top);
      if (middle !== null) arrow.style.top = `${middle}px`;
    }
    for (const [key, arrow] of arrows) {
      if (live.has(key)) continue;
      arrow.remove();
      arrows.delete(key);
    }
  }

  window.addEventListener("resize", redraw);
  redraw();
  return {
    redraw,
    destroy(): void {
      window.removeEventListener("resize", redraw);
      clear();
      overlay?.remove();
    },
  };
}
