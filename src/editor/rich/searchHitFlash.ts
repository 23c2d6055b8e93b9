// Showing a search hit in the rich view: the block that holds the n-th occurrence of the text
// (or the first, when there are fewer) is scrolled to and flashed for 1.6 s.

const blockSelector = "p, li, h1, h2, h3, h4, h5, h6, blockquote, td, th";
const flashMs = 1600;

function blockOf(text: Text): Element | null {
  const parent = text.parentElement;
  return parent?.closest(blockSelector) ?? parent;
}

/** The block of the occurrence numbered `occurrence` across the container, else of the first. */
export function hitBlock(container: Element, text: string, occurrence: number): Element | null {
  const wanted = text.toLowerCase();
  if (wanted === "") return null;
  const walker = document.createTreeWalker(container, NodeFilter.SHOW_TEXT);
  let first: Element | null = null;
  let count = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const value = (node.nodeValue ?? "").toLowerCase();
    for (let at = value.indexOf(wanted); at >= 0; at = value.indexOf(wanted, at + wanted.length)) {
      const block = blockOf(node as Text);
      first ??= block;
      if (count === occurrence) return block;
      count += 1;
    }
  }
  return first;
}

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

/** The search panel's hit: nothing for an empty text or one that does not occur. */
export function navigateToHit(container: Element, text: string, occurrence: number): void {
  try {
    const block = hitBlock(container, text, occurrence);
    if (block) flashElement(block);
  } catch {
    // A page that changes under the walk shows no flash.
  }
}
