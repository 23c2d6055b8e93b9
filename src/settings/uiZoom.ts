// The interface zoom and the toolbar's own scale, both set on the root element.

/** Zooms the whole page: 125 sets the root's zoom to 1.25; the page then measures in zoomed pixels. */
export function applyUiZoom(uiScale: number): void {
  document.documentElement.style.setProperty("zoom", String(uiScale / 100));
}

/** The top toolbar's scale on top of the page zoom, as the variable --toolbar-scale. */
export function applyToolbarScale(toolbarScale: number): void {
  document.documentElement.style.setProperty("--toolbar-scale", String(toolbarScale / 100));
}

/** The root's zoom as a number, or 1 when it is missing, not a number or not above 0. */
export function currentUiZoom(): number {
  const zoom = Number.parseFloat(document.documentElement.style.getPropertyValue("zoom"));
  return Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
}
