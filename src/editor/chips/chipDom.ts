// The small DOM pieces the chip views are built of.

/** A span of the class, holding the text. */
export function span(className: string, text = ""): HTMLElement {
  const el = document.createElement("span");
  el.className = className;
  el.textContent = text;
  return el;
}
