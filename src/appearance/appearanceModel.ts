// What the appearance panel works with besides the catalogue: the check of a variable's value, the
// two presets, the scale steppers' bounds, and the appearance file written on export and read back
// on import. An imported file is untrusted text: a value that could reach beyond its variable
// (a url, an at-rule, a second declaration) is dropped, and both scales are held to their bounds.
import { backendApi } from "../api/backendApi";
import {
  builtInChecklistStyles,
  checklistStatuses,
  type ChecklistStatusStyles,
} from "../settings/settingsDefaults";
import { themeCatalogue, type ThemeVariable } from "../theme/catalogue";

/** Variable name → value text, applied on the root over the catalogue's defaults. */
export type CssOverrides = Record<string, string>;

/** The appearance file as export writes it. */
export interface AppearanceFile {
  version: 1;
  uiScale: number;
  toolbarScale: number;
  cssOverrides: CssOverrides;
  customCss: string;
  checklistStatusStyles: ChecklistStatusStyles;
}

/** What import takes from a file; the toolbar scale and the styles only when the file has them right. */
export interface ImportedAppearance {
  uiScale: number;
  toolbarScale?: number;
  cssOverrides: CssOverrides;
  checklistStatusStyles?: ChecklistStatusStyles;
}

/** The steppers' bounds and steps; an imported scale is held to the same bounds. */
export const uiScaleBounds = { min: 75, max: 150, step: 25 } as const;
export const toolbarScaleBounds = { min: 80, max: 130, step: 10 } as const;

export type ScaleBounds = { readonly min: number; readonly max: number; readonly step: number };

/** One step down or up, held to the bounds. */
export function stepScale(value: number, bounds: ScaleBounds, direction: -1 | 1): number {
  return direction < 0 ? Math.max(bounds.min, value - bounds.step) : Math.min(bounds.max, value + bounds.step);
}

const rejected = /[;{}]|url\(|@|\/\*|expression\(/i;
const colourPattern =
  /^(#[0-9a-f]{3,8}|rgba?\(\s*[\d.]+%?\s*,\s*[\d.]+%?\s*,\s*[\d.]+%?\s*(,\s*[\d.]+%?\s*)?\)|hsla?\(\s*[\d.]+\s*,\s*[\d.]+%\s*,\s*[\d.]+%\s*(,\s*[\d.]+%?\s*)?\)|[a-z]+)$/i;
const lengthPattern = /^-?\d*\.?\d+(px|rem|em|%|vh|vw|pt)?$/;
const weightPattern = /^(100|200|300|400|500|600|700|800|900|normal|bold|bolder|lighter)$/;
const familyPattern = /^[A-Za-z0-9\s,'"-]+$/;
// Up to 8 characters between the quotes, counted as code points.
const glyphPattern = /^(?:'[^'{};]{0,8}'|"[^"{};]{0,8}")$/u;

const byType: Record<ThemeVariable["type"], (value: string) => boolean> = {
  color: (value) => colourPattern.test(value),
  "font-size": (value) => lengthPattern.test(value),
  number: (value) => lengthPattern.test(value),
  text: (value) => lengthPattern.test(value),
  "font-weight": (value) => weightPattern.test(value),
  "font-family": (value) => familyPattern.test(value),
  glyph: (value) => glyphPattern.test(value),
};

function passesCommonRules(value: string): boolean {
  return value !== "" && value.length <= 200 && !rejected.test(value);
}

/** Whether an imported value may stand for the variable: trimmed, short, nothing beyond one value. */
export function isValidCssValue(entry: Pick<ThemeVariable, "type">, value: string): boolean {
  const trimmed = value.trim();
  if (!passesCommonRules(trimmed)) return false;
  const check = byType[entry.type] as ((value: string) => boolean) | undefined;
  return check !== undefined && check(trimmed);
}

export type PresetId = "mocha" | "latte";

/** The light preset's colours; the dark one is the catalogue itself, no overrides at all. */
const latte: CssOverrides = {
  "--color-bg-elevated": "#ccd0da",
  "--color-bg-popup": "#eff1f5",
  "--color-button-bg": "#ccd0da",
  "--color-button-bg-hover": "#bcc0cc",
  "--color-on-accent": "#eff1f5",
  "--color-border": "#bcc0cc",
  "--color-accent": "#1e66f5",
  "--color-text-primary": "#4c4f69",
  "--color-text-muted": "#5c5f77",
  "--color-text-disabled": "#9ca0b0",
  "--color-error": "#d20f39",
  "--color-success": "#40a02b",
  "--color-plan-over": "#fe640b",
  "--color-plan-under": "#8839ef",
  "--color-bg-toolbar": "#e6e9ef",
  "--color-splitbar": "#bcc0cc",
  "--color-chevron": "#5c5f77",
  "--color-bg-tree": "#eff1f5",
  "--color-tree-leaf-hover": "#ccd0da",
  "--color-tree-leaf-selected": "#bcc0cc",
  "--color-bg-notes-panel": "#eff1f5",
  "--color-bg-milkdown": "#eff1f5",
  "--color-bg-raw": "#eff1f5",
  "--color-bg-gutter": "#e6e9ef",
  "--color-fold-arrow": "#6c6f85",
  "--color-notes-text": "#4c4f69",
  "--color-heading": "#4c4f69",
  "--color-heading-1": "#4c4f69",
  "--color-heading-2": "#4c4f69",
  "--color-heading-3": "#4c4f69",
  "--color-code-bg": "#e6e9ef",
  "--color-code-text": "#fe640b",
};

/** A fresh copy of the preset's whole overrides record. */
export function presetOverrides(preset: PresetId): CssOverrides {
  return preset === "latte" ? { ...latte } : {};
}

type Value = Record<string, unknown>;

function isRecord(value: unknown): value is Value {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const catalogueByName = new Map(themeCatalogue.map((entry) => [entry.name as string, entry]));

function importedOverrides(stored: Value): CssOverrides {
  const overrides: CssOverrides = {};
  for (const [name, value] of Object.entries(stored)) {
    const entry = catalogueByName.get(name);
    if (entry && typeof value === "string" && isValidCssValue(entry, value)) overrides[name] = value.trim();
  }
  return overrides;
}

// A glyph is written into chips as text: one or two visible characters, none that markup or
// the note syntax would read.
const badGlyphCharacter = /[\s<>&"'`\\]/u;

function importedStyle(value: unknown): { glyph: string; color: string } | null {
  if (!isRecord(value) || typeof value.glyph !== "string" || typeof value.color !== "string") return null;
  const glyph = value.glyph.trim();
  const color = value.color.trim();
  const glyphLength = [...glyph].length;
  if (glyphLength < 1 || glyphLength > 2 || badGlyphCharacter.test(glyph)) return null;
  if (!passesCommonRules(color) || !colourPattern.test(color)) return null;
  return { glyph, color };
}

function importedStyles(stored: Value): ChecklistStatusStyles {
  const styles = builtInChecklistStyles();
  for (const status of checklistStatuses) {
    const style = importedStyle(stored[status]);
    if (style) styles[status] = style;
  }
  return styles;
}

const clamp = (value: number, bounds: ScaleBounds) => Math.min(bounds.max, Math.max(bounds.min, value));

/**
 * The appearance a parsed file gives, or null when it is not one: a record with a numeric uiScale
 * and a record of overrides. Bad members are dropped one by one; customCss and version are not read.
 */
export function parseAppearance(parsed: unknown): ImportedAppearance | null {
  if (!isRecord(parsed) || typeof parsed.uiScale !== "number" || !isRecord(parsed.cssOverrides)) return null;
  const result: ImportedAppearance = {
    // Held to the stepper's bounds: a zoom of 2000 % or 1 % would leave no usable window.
    uiScale: clamp(parsed.uiScale, uiScaleBounds),
    cssOverrides: importedOverrides(parsed.cssOverrides),
  };
  // A toolbar scale out of the stepper's range is left out: the toolbar keeps the scale it has.
  const toolbarScale = parsed.toolbarScale;
  if (typeof toolbarScale === "number" && toolbarScale >= toolbarScaleBounds.min && toolbarScale <= toolbarScaleBounds.max) {
    result.toolbarScale = toolbarScale;
  }
  if (isRecord(parsed.checklistStatusStyles)) result.checklistStatusStyles = importedStyles(parsed.checklistStatusStyles);
  return result;
}

/** Writes the file through the backend's save dialog: true when written, false when cancelled. */
export function exportAppearance(file: AppearanceFile): Promise<boolean> {
  return backendApi.exportAppearanceSettings(JSON.stringify(file, null, 2));
}

/** Reads a file through the backend's open dialog: null when cancelled or not an appearance file. */
export async function importAppearance(): Promise<ImportedAppearance | null> {
  return parseAppearance(await backendApi.importAppearanceSettings());
}
