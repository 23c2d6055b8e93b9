// Ties the settings record to the page: filled from storage when the root mounts, applied, and
// written back whole on every later change.
import { onMounted, watch } from "vue";
import { switchLocale } from "../i18n/localeLoader";
import type { SettingsRecord } from "./settingsDefaults";
import { loadSettings, saveSettings } from "./settingsStore";
import { applyToolbarScale, applyUiZoom } from "./uiZoom";

function apply(record: SettingsRecord): void {
  applyUiZoom(record.uiScale);
  applyToolbarScale(record.toolbarScale);
  void switchLocale(record.language);
}

/** Called while the root sets itself up. Changes made before it has mounted are not written. */
export function keepSettings(record: SettingsRecord): void {
  onMounted(() => {
    Object.assign(record, loadSettings());
    apply(record);
    // Written at once, so the stored text always has the complete, normalised form.
    saveSettings(record);
    watch(
      record,
      () => {
        saveSettings(record);
        apply(record);
      },
      { deep: true },
    );
  });
}
