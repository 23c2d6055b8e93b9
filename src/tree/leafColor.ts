// A row's leaf colour: its own, none, or its parent's, and the wash that shows it.

/** null inherits, the empty text blocks, any other text is the row's own colour. */
export function effectiveLeafColor(own: string | null, inherited: string | null): string | null {
  if (own === null) return inherited;
  return own === "" ? null : own;
}

/** A wash towards the top right, from the colour at alpha 0x58 to transparent at 78 %. */
export function leafColorBackground(color: string | null): string | undefined {
  if (color === null) return undefined;
  return `linear-gradient(to top right, ${color}58 0%, ${color}00 78%)`;
}

/** The presets both colour pickers offer, in this order. */
export const presetColors = ["#89b4fa", "#a6e3a1", "#f9e2af", "#f38ba8", "#cba6f7", "#fab387"] as const;

/** The colour input starts at the current colour, or at the first preset when there is none. */
export function colorInputValue(current: string | null): string {
  return current ? current : presetColors[0];
}
