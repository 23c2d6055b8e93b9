// A canvas takes only the CSS font shorthand, and a shorthand with a part it does not know is
// dropped whole (the canvas then measures in 10px sans-serif). The computed longhands carry values
// the shorthand refuses — a stretch as a percentage, a variant beyond small-caps, an oblique angle —
// so each part is kept only in the form the shorthand takes.

const STRETCH_KEYWORDS: Record<string, string> = {
  "50%": "ultra-condensed",
  "62.5%": "extra-condensed",
  "75%": "condensed",
  "87.5%": "semi-condensed",
  "112.5%": "semi-expanded",
  "125%": "expanded",
  "150%": "extra-expanded",
  "200%": "ultra-expanded",
};
const STRETCH_NAMES = new Set(Object.values(STRETCH_KEYWORDS));

export type FontParts = Pick<
  CSSStyleDeclaration,
  "fontStyle" | "fontVariant" | "fontWeight" | "fontStretch" | "fontSize" | "fontFamily"
>;

function stretch(value: string) {
  if (STRETCH_NAMES.has(value)) return value;
  return STRETCH_KEYWORDS[value] ?? "";
}

function style(value: string) {
  if (value === "italic") return value;
  return value.startsWith("oblique") ? "oblique" : "";
}

export function canvasFont(parts: FontParts): string {
  return [
    style(parts.fontStyle),
    parts.fontVariant === "small-caps" ? "small-caps" : "",
    /^\d+(\.\d+)?$|^bold$/.test(parts.fontWeight) ? parts.fontWeight : "",
    stretch(parts.fontStretch),
    parts.fontSize,
    parts.fontFamily,
  ]
    .filter((part) => part !== "")
    .join(" ");
}
