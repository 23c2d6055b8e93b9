// The rectangle a pop-up is placed against. An element anchor is measured where it is now; a
// rectangle anchor (a caret, a pointer position) follows the scrolling of what was under it.
import type { Rect } from "./placePopup";

export type AnchorSource = Element | Rect | null;
export type Anchor = AnchorSource | (() => AnchorSource);

interface ScrollMark {
  element: Element;
  left: number;
  top: number;
}

export function resolveAnchor(anchor: Anchor): AnchorSource {
  return typeof anchor === "function" ? anchor() : anchor;
}

function isScrollable(element: Element): boolean {
  return element.scrollHeight > element.clientHeight || element.scrollWidth > element.clientWidth;
}

/** The scrollable elements under the rectangle's centre (outside the pop-up host) and their offsets. */
export function markScrollContainers(rect: Rect, host: Element | null): ScrollMark[] {
  const x = Math.min(Math.max((rect.left + rect.right) / 2, 0), window.innerWidth - 1);
  const y = Math.min(Math.max((rect.top + rect.bottom) / 2, 0), window.innerHeight - 1);
  const marks: ScrollMark[] = [];
  const seen = new Set<Element>();
  for (const hit of document.elementsFromPoint?.(x, y) ?? []) {
    if (host?.contains(hit)) continue;
    for (let element: Element | null = hit; element; element = element.parentElement) {
      if (seen.has(element)) break;
      seen.add(element);
      if (isScrollable(element)) marks.push({ element, left: element.scrollLeft, top: element.scrollTop });
    }
  }
  return marks;
}

/**
 * The anchor's rectangle in the host's layout pixels: the drawn rectangle divided by the host's
 * scale, a rectangle anchor moved by how far its containers scrolled since they were marked.
 * Null for an element that has left the document.
 */
export function anchorRect(source: AnchorSource, marks: readonly ScrollMark[], scale: number): Rect | null {
  if (source === null) return null;
  let drawn: Rect;
  if (source instanceof Element) {
    if (!source.isConnected) return null;
    drawn = source.getBoundingClientRect();
  } else {
    let dx = 0;
    let dy = 0;
    for (const mark of marks) {
      dx += mark.element.scrollLeft - mark.left;
      dy += mark.element.scrollTop - mark.top;
    }
    drawn = {
      left: source.left - dx * scale,
      right: source.right - dx * scale,
      top: source.top - dy * scale,
      bottom: source.bottom - dy * scale,
    };
  }
  return { left: drawn.left / scale, right: drawn.right / scale, top: drawn.top / scale, bottom: drawn.bottom / scale };
}

/** Where a pop-up without an anchor goes: centred, a third of the way down, with no height. */
export function pseudoAnchor(popupWidth: number, hostWidth: number, hostHeight: number): Rect {
  const left = (hostWidth - popupWidth) / 2;
  const top = hostHeight / 3;
  return { left, right: left + popupWidth, top, bottom: top };
}

/** The host's drawn width over its layout width: not 1 while the interface is zoomed. */
export function hostScale(host: HTMLElement): number {
  const drawn = host.getBoundingClientRect().width;
  const layout = host.offsetWidth;
  return drawn === 0 || layout === 0 ? 1 : drawn / layout;
}
