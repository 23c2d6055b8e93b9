// The interface's own preferences: one record per device in local storage, never in the vault.
import { reactive } from "vue";
import {
  builtInChecklistStyles,
  checklistStatuses,
  settingsDefaults,
  type ChecklistStatusStyle,
  type ChecklistStatusStyles,
  type RecentVault,
  type SettingsRecord,
} from "./settingsDefaults";

export const settingsKey = "tessaline-settings";
const maxRecentVaults = 8;

type Stored = Record<string, unknown>;

function isRecord(value: unknown): value is Stored {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function validStyle(value: unknown): ChecklistStatusStyle | null {
  if (!isRecord(value) || typeof value.glyph !== "string" || typeof value.color !== "string") return null;
  const glyph = value.glyph.trim();
  return glyph === "" ? null : { glyph, color: value.color };
}

// The built-in styles, each replaced by a valid stored style of the same status.
function completeStyles(stored: unknown): ChecklistStatusStyles {
  const styles = builtInChecklistStyles();
  if (!isRecord(stored)) return styles;
  for (const status of checklistStatuses) {
    const style = validStyle(stored[status]);
    if (style) styles[status] = style;
  }
  return styles;
}

// An older form kept a list of {key, glyph, color}; only two of its keys survive, one renamed.
const oldStatusKeys: Record<string, keyof ChecklistStatusStyles> = { forfeited: "cancelled", failed: "failed" };

function migrateOldStatuses(stored: Stored): void {
  if (!Array.isArray(stored.checklistStatuses)) return;
  const styles = completeStyles(stored.checklistStatusStyles);
  for (const entry of stored.checklistStatuses) {
    if (!isRecord(entry) || typeof entry.key !== "string" || !Object.hasOwn(oldStatusKeys, entry.key)) continue;
    const style = validStyle(entry);
    if (style) styles[oldStatusKeys[entry.key]!] = style;
  }
  stored.checklistStatusStyles = styles;
  delete stored.checklistStatuses;
}

function validRecent(value: unknown): value is RecentVault {
  return (
    isRecord(value) &&
    typeof value.path === "string" &&
    value.path !== "" &&
    typeof value.label === "string" &&
    typeof value.lastOpenedAt === "number"
  );
}

/** The stored record made complete; unreadable or malformed text gives the defaults. */
export function loadSettings(): SettingsRecord {
  const text = localStorage.getItem(settingsKey);
  if (text === null) return settingsDefaults();
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return settingsDefaults();
  }
  if (!isRecord(stored)) return settingsDefaults();
  migrateOldStatuses(stored);
  delete stored.spellcheckLanguage;
  return {
    ...settingsDefaults(),
    ...stored,
    checklistStatusStyles: completeStyles(stored.checklistStatusStyles),
    recentVaults: Array.isArray(stored.recentVaults)
      ? stored.recentVaults.filter(validRecent).slice(0, maxRecentVaults)
      : [],
  };
}

export function saveSettings(record: SettingsRecord): void {
  localStorage.setItem(settingsKey, JSON.stringify(record));
}

/** Puts the vault first, once, stamped now; the oldest beyond eight drop out. */
export function rememberRecentVault(record: SettingsRecord, path: string, label: string): void {
  const others = record.recentVaults.filter((entry) => entry.path !== path);
  record.recentVaults = [{ path, label, lastOpenedAt: Date.now() }, ...others].slice(0, maxRecentVaults);
}

let store: SettingsRecord | null = null;

/** The one reactive settings record; the application root creates it with the defaults. */
export function useSettingsStore(): SettingsRecord {
  store ??= reactive(settingsDefaults()) as SettingsRecord;
  return store;
}
