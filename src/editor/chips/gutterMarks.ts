// Marks in the rich editor's left gutter (the fold arrows, the filter funnels): one overlay over
// the editor element, one mark per key reused across redraws, each centred on the line of its
// position; redrawn after every update and window resize.
import type { EditorView } from "@milkdown/kit/prose/view";

export interface GutterMark {
  key: string;
  /** The position whose line the mark stands beside. */
  pos: number;
  /** Fills the mark's element; runs at each redraw. */
  render(element: HTMLElement): void;
}

export interface GutterMarkOptions {
  overlayClass: string;
  markClass: string;
  /** The marks to show now; null while the feature is off. */
  marks(): readonly GutterMark[] | null;
  /** The mark of this key was pressed. */
  press(key: string, element: HTMLElement): void;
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

export function gutterMarks(view: EditorView, options: GutterMarkOptions) {
  const shown = new Map<string, HTMLElement>();
  let overlay: HTMLElement | null = null;

  function markFor(key: string, into: HTMLElement): HTMLElement {
    let mark = shown.get(key);
    if (!mark) {
      mark = document.createElement("span");
      mark.className = options.markClass;
      mark.contentEditable = "false";
      mark.addEventListener("mousedown", (event) => {
        event.preventDefault();
        event.stopPropagation();
        options.press(key, mark!);
      });
      shown.set(key, mark);
      into.append(mark);
    }
    return mark;
  }

  function clear(): void {
    for (const mark of shown.values()) mark.remove();
    shown.clear();
  }

  function redraw(): void {
    const marks = options.marks();
    const parent = view.dom.parentElement;
    if (!marks || !parent) return clear();
    if (!overlay) {
      overlay = document.createElement("div");
      overlay.className = options.overlayClass;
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
    for (const { key, pos, render } of marks) {
      live.add(key);
      const mark = markFor(key, overlay);
      render(mark);
      const middle = lineMiddle(view, pos, top);
      if (middle !== null) mark.style.top = `${middle}px`;
    }
    for (const [key, mark] of shown) {
      if (live.has(key)) continue;
      mark.remove();
      shown.delete(key);
    }
  }

  window.addEventListener("resize", redraw);
  redraw();
  return {
    redraw,
    /** The overlay while it exists, for modifiers of its own. */
    overlay: () => overlay,
    destroy(): void {
      window.removeEventListener("resize", redraw);
      clear();
      overlay?.remove();
    },
  };
}
