// The editor's text size as a percentage of the theme's own, kept as the appearance override of
// the editor's font-size variable: none at 100, else the size in rem.

export const editorFontSizeVariable = "--font-size-editor";
export const minTextSize = 60;
export const maxTextSize = 200;
const step = 10;
const themeSize = 100;

/** The size an override stands for: "1.2rem" is 120; any other form, or none, is the theme's 100. */
export function textSizeOf(override: string | undefined): number {
  const match = /^[\d.]+(?=rem$)/.exec(override ?? "");
  const size = match ? Math.round(Number(match[0]) * 100) : Number.NaN;
  return Number.isFinite(size) ? size : themeSize;
}

/** One step larger (1) or smaller (−1), held within the bounds. */
export function steppedTextSize(size: number, direction: 1 | -1): number {
  return direction > 0 ? Math.min(maxTextSize, size + step) : Math.max(minTextSize, size - step);
}

/** The override that gives this size, or null for the theme's own. */
export function overrideOfTextSize(size: number): string | null {
  return size === themeSize ? null : `${size / 100}rem`;
}

/** Where the appearance overrides are kept. */
export interface OverrideStore {
  setPickerOverride(name: string, value: string): void;
  resetPickerOverride(name: string): void;
}

/** Keeps the size as the page's override, removing it at the theme's own size. */
export function storeEditorTextSize(styles: OverrideStore, size: number): void {
  const override = overrideOfTextSize(size);
  if (override === null) styles.resetPickerOverride(editorFontSizeVariable);
  else styles.setPickerOverride(editorFontSizeVariable, override);
}
