// A row of controls wider than the window scrolls sideways; a mouse wheel only turns up and down,
// so over such a row its turn moves the row instead.

/** A wheel handler for a sideways-scrolling row: a plain vertical turn scrolls the row when it overflows. */
export function scrollSideways(event: WheelEvent): void {
  const row = event.currentTarget as HTMLElement;
  if (event.deltaX !== 0 || event.deltaY === 0 || row.scrollWidth <= row.clientWidth) return;
  row.scrollLeft += event.deltaY;
  event.preventDefault();
}
