// How a picker row shows a variable's value in its control and what it sends back: the colour
// input's hex form, the glyph input's quoting and the font-family list's named stacks.

const sixDigits = /^#[0-9a-f]{6}$/i;
const threeDigits = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i;
// A computed colour as the engine writes it: "rgb(r, g, b)", "rgba(r, g, b, a)", or, for a mix,
// "color(srgb r g b / a)" with channels from 0 to 1.
const rgbForm = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/;
const srgbForm = /^color\(srgb\s+([\d.e-]+)\s+([\d.e-]+)\s+([\d.e-]+)\s*(?:\/\s*([\d.e-]+%?)\s*)?\)$/;

type Rgba = [red: number, green: number, blue: number, alpha: number];

/** A computed colour as channels from 0 to 255 and its opacity from 0 to 1; null for another form. */
export function computedRgba(text: string): Rgba | null {
  const rgb = rgbForm.exec(text.trim());
  if (rgb) return [Number(rgb[1]), Number(rgb[2]), Number(rgb[3]), rgb[4] === undefined ? 1 : Number(rgb[4])];
  const srgb = srgbForm.exec(text.trim());
  if (!srgb) return null;
  const alpha = srgb[4] === undefined ? 1 : srgb[4].endsWith("%") ? parseFloat(srgb[4]) / 100 : Number(srgb[4]);
  return [Number(srgb[1]) * 255, Number(srgb[2]) * 255, Number(srgb[3]) * 255, alpha];
}

/** The #rrggbb a colour shows as drawn over the ground: a see-through colour is mixed with it. */
export function shownHex(colour: Rgba, ground: Rgba): string {
  const alpha = Math.min(Math.max(colour[3], 0), 1);
  const channels = [0, 1, 2].map((i) => Math.round(colour[i]! * alpha + ground[i]! * (1 - alpha)));
  return `#${channels.map((n) => Math.min(Math.max(n, 0), 255).toString(16).padStart(2, "0")).join("")}`;
}

const hexCache = new Map<string, string | null>();

// The browser's own reading of a colour (a name, a function, a mix of variables), as #rrggbb as it
// shows over the page's background.
function resolvedHex(value: string): string | null {
  const probe = document.createElement("span");
  probe.style.color = value;
  if (probe.style.color === "") return null;
  document.body.appendChild(probe);
  const colour = computedRgba(getComputedStyle(probe).color);
  probe.remove();
  if (!colour) return null;
  return shownHex(colour, computedRgba(getComputedStyle(document.body).backgroundColor) ?? [0, 0, 0, 1]);
}

function hexOf(value: string): string | null {
  const text = value.trim();
  if (sixDigits.test(text)) return text;
  const short = threeDigits.exec(text);
  if (short) return `#${short.slice(1).map((digit) => digit + digit).join("")}`;
  if (!hexCache.has(text)) hexCache.set(text, resolvedHex(text));
  return hexCache.get(text)!;
}

/** The #rrggbb a colour input can show for the value; the default's when the value has none. */
export function colourInputValue(value: string, defaultValue: string): string {
  return hexOf(value) ?? hexOf(defaultValue) ?? "#000000";
}

/**
 * What a glyph row sends for what was typed: null while a quote is opened and not yet closed, the
 * quoted text trimmed, anything else trimmed in single quotes; an empty input unchanged.
 */
export function glyphToSend(input: string): string | null {
  if (input === "") return input;
  const text = input.trim();
  const quote = text[0];
  if (quote === "'" || quote === '"') return text.length >= 2 && text.endsWith(quote) ? text : null;
  return `'${text}'`;
}

/** The glyph a value draws: the value without its enclosing quotes. */
export function glyphPreview(value: string): string {
  const text = value.trim();
  return /^(['"]).*\1$/su.test(text) ? text.slice(1, -1) : text;
}

/** The font-family list's stacks, each with its label's message key. */
export const fontFamilyStacks: readonly { value: string; labelKey: string }[] = [
  { value: "inherit", labelKey: "cssVarRow.fontFamilyPresets.systemUi" },
  { value: "-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif", labelKey: "cssVarRow.fontFamilyPresets.sansSerif" },
  { value: "Georgia, 'Times New Roman', Times, serif", labelKey: "cssVarRow.fontFamilyPresets.serif" },
  {
    value: "ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, 'Liberation Mono', monospace",
    labelKey: "cssVarRow.fontFamilyPresets.monospace",
  },
  { value: "'Courier New', Courier, monospace", labelKey: "cssVarRow.fontFamilyPresets.courier" },
  { value: "Verdana, Geneva, sans-serif", labelKey: "cssVarRow.fontFamilyPresets.verdana" },
];

// The computed value of a family writes its quotes as double quotes.
const sameFamily = (a: string, b: string) => a.trim().replaceAll("'", '"') === b.trim().replaceAll("'", '"');

/** The stack the value is, or null when it is a family of the user's own. */
export function fontFamilyStack(value: string): string | null {
  return fontFamilyStacks.find((stack) => sameFamily(stack.value, value))?.value ?? null;
}

/** The font-weight list's values. */
export const fontWeights = ["100", "200", "300", "400", "500", "600", "700", "800", "900"] as const;
