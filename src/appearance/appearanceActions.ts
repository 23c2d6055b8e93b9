// The panel's whole-appearance actions on the settings record and the page's overrides and custom
// CSS: a preset, reset all, the record export writes and what an import replaces.
import { builtInChecklistStyles, checklistStatuses, type ChecklistStatusStyles, type SettingsRecord } from "../settings/settingsDefaults";
import { presetOverrides, type AppearanceFile, type ImportedAppearance, type PresetId } from "./appearanceModel";
import type { CustomCss } from "./customStyles";

// A plain copy of the (reactive) styles, in the statuses' fixed order.
function copyStyles(styles: ChecklistStatusStyles): ChecklistStatusStyles {
  const copy = builtInChecklistStyles();
  for (const status of checklistStatuses) copy[status] = { glyph: styles[status].glyph, color: styles[status].color };
  return copy;
}

type Styles = Pick<CustomCss, "customCss" | "pickerOverrides">;

/** The preset's overrides replace the whole record; the custom CSS stays. */
export function applyPreset(styles: Styles, preset: PresetId): void {
  styles.pickerOverrides.value = presetOverrides(preset);
}

/** Everything back to the defaults: no overrides, no custom CSS, both scales 100, built-in statuses. */
export function resetAppearance(settings: SettingsRecord, styles: Styles): void {
  styles.pickerOverrides.value = {};
  styles.customCss.value = "";
  settings.uiScale = 100;
  settings.toolbarScale = 100;
  settings.checklistStatusStyles = builtInChecklistStyles();
}

/** The file export writes: the scales, the overrides, the custom CSS and the status styles. */
export function appearanceFile(settings: SettingsRecord, styles: Styles): AppearanceFile {
  return {
    version: 1,
    uiScale: settings.uiScale,
    toolbarScale: settings.toolbarScale,
    cssOverrides: { ...styles.pickerOverrides.value },
    customCss: styles.customCss.value,
    checklistStatusStyles: copyStyles(settings.checklistStatusStyles),
  };
}

/** An imported appearance replaces the scales, the overrides and the styles it has; never the custom CSS. */
export function applyImported(settings: SettingsRecord, styles: Styles, imported: ImportedAppearance): void {
  settings.uiScale = imported.uiScale;
  if (imported.toolbarScale !== undefined) settings.toolbarScale = imported.toolbarScale;
  styles.pickerOverrides.value = imported.cssOverrides;
  const statusStyles = imported.checklistStatusStyles;
  if (statusStyles) for (const status of checklistStatuses) settings.checklistStatusStyles[status] = statusStyles[status];
}
