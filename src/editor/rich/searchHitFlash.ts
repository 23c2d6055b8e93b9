// Showing a search hit in the rich view: the block that holds the n-th occurrence of the text
// (or the first, when there are fewer) is scrolled to and flashed for 1.6 s, and the occurrence
// is selected.
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { occurrences } from "../hitPlace";

const blockSelector = "p, li, h1, h2, h3, h4, h5, h6, blockquote, td, th";
const flashMs = 1600;

function blockOf(text: Text): Element | null {
  const parent = text.parentElement;
  return parent?.closest(blockSelector) ?? parent;
}

/** Where a hit stands in the rich view: its text node, the offsets in it and its block. */
export interface HitPlace {
  node: Text;
  from: number;
  to: number;
  block: Element | null;
}

/**
 * The occurrence numbered `occurrence` across the container's text nodes, else the first; null
 * when the text does not occur.
 */
export function hitPlace(container: Element, text: string, occurrence: number): HitPlace | null {
  if (text === "") return null;
  const walker = document.createTreeWalker(container, NodeFilter.SHOW_TEXT);
  let first: HitPlace | null = null;
  let count = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const range of occurrences(node.nodeValue ?? "", text)) {
      const place = { node: node as Text, ...range, block: blockOf(node as Text) };
      first ??= place;
      if (count === occurrence) return place;
      count += 1;
    }
  }
  return first;
}

/** The block of the occurrence numbered `occurrence` across the container, else of the first. */
export const hitBlock = (container: Element, text: string, occurrence: number): Element | null =>
  hitPlace(container, text, occurrence)?.block ?? null;

/** Scrolls the element into view and lays a fading band over it while it stays in the page. */
export function flashElement(element: Element): void {
  element.scrollIntoView({ behavior: "smooth", block: "center" });
  const band = document.createElement("div");
  band.className = "tsl-search-hit-flash";
  band.dataset.hitText = (element.textContent ?? "").slice(0, 80);
  document.body.append(band);
  const start = performance.now();
  const follow = () => {
    if (!element.isConnected || performance.now() - start >= flashMs) return band.remove();
    const box = element.getBoundingClientRect();
    Object.assign(band.style, { left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, height: `${box.height}px` });
    requestAnimationFrame(follow);
  };
  follow();
}

/** The search panel's hit is flashed and selected; nothing for an empty text or one that does not occur. */
export function navigateToHit(view: EditorView, text: string, occurrence: number): void {
  try {
    const place = hitPlace(view.dom, text, occurrence);
    if (!place) return;
    if (place.block) flashElement(place.block);
    const from = view.posAtDOM(place.node, place.from);
    const to = view.posAtDOM(place.node, place.to);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, from, to)));
    view.focus();
  } catch {
    // A page that changes under the walk shows no flash.
  }
}
