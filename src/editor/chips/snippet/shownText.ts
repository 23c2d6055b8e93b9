// The text the page shows for a block, as a reader copies it off the screen: the texts and the
// values in the chips' inputs, a line break after each block and at each hard break; the controls
// (buttons, and glyphs marked hidden from readers) and anything not drawn are left out.
const BLOCKS = new Set(["P", "DIV", "LI", "UL", "OL", "H1", "H2", "H3", "H4", "H5", "H6", "PRE", "BLOCKQUOTE", "TABLE", "TR", "FIGURE", "FIGCAPTION"]);

function hidden(element: HTMLElement): boolean {
  if (element.tagName === "BUTTON" || element.getAttribute("aria-hidden") === "true" || element.hidden) return true;
  const style = getComputedStyle(element);
  return style.display === "none" || style.visibility === "hidden";
}

function collect(node: Node, into: string[]): void {
  if (node.nodeType === Node.TEXT_NODE) return void into.push(node.textContent ?? "");
  if (!(node instanceof HTMLElement) || hidden(node)) return;
  if (node instanceof HTMLInputElement || node instanceof HTMLTextAreaElement) return void into.push(node.value);
  if (node.tagName === "BR") return void into.push("\n");
  for (const child of node.childNodes) collect(child, into);
  if (BLOCKS.has(node.tagName) && into.length > 0 && !into[into.length - 1]!.endsWith("\n")) into.push("\n");
}

/** The block's shown text, without the line breaks at its end. */
export function shownText(element: HTMLElement): string {
  const parts: string[] = [];
  collect(element, parts);
  return parts.join("").replace(/\n+$/, "");
}
