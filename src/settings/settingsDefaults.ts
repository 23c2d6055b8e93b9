// The settings record's fields and their defaults, the built-in checklist styles and the
// languages the interface offers.
import type { MenuStyle, RibbonSide } from "../shell/rootProvides";
import { isAndroid } from "../shell/viewportInsets";

export const checklistStatuses = ["in-progress", "done", "cancelled", "failed", "deferred"] as const;
export type ChecklistStatus = (typeof checklistStatuses)[number];

export interface ChecklistStatusStyle {
  glyph: string;
  color: string;
}

export type ChecklistStatusStyles = Record<ChecklistStatus, ChecklistStatusStyle>;

export interface RecentVault {
  path: string;
  label: string;
  /** Milliseconds since the epoch. */
  lastOpenedAt: number;
}

export interface Settings {
  uiScale: number;
  toolbarScale: number;
  language: string;
  expandNewByDefault: boolean;
  autoCheckpointNewNotesByDefault: boolean;
  treeActionMode: "leaf" | "branch";
  desktopLayoutMode: "docked" | "focused";
  menuStyle: MenuStyle;
  ribbonSide: RibbonSide;
  checklistStatusStyles: ChecklistStatusStyles;
  spellcheckEnabled: boolean;
  workdayStart: string;
  workdayEnd: string;
  kdfTier: "standard" | "maximum";
  recentVaults: RecentVault[];
}

/** The record as stored: fields this version does not know are kept and written back. */
export type SettingsRecord = Settings & { [field: string]: unknown };

/** A fresh copy of the built-in checklist styles. */
export function builtInChecklistStyles(): ChecklistStatusStyles {
  return {
    "in-progress": { glyph: "◐", color: "#89b4fa" },
    done: { glyph: "✓", color: "#a6e3a1" },
    cancelled: { glyph: "◌", color: "#6c7086" },
    failed: { glyph: "✕", color: "#f38ba8" },
    deferred: { glyph: "→", color: "#fab387" },
  };
}

/** A fresh default record; on Android the focused layout and the ribbon are the defaults. */
export function settingsDefaults(): SettingsRecord {
  const android = isAndroid();
  return {
    uiScale: 100,
    toolbarScale: 100,
    language: "en",
    expandNewByDefault: false,
    autoCheckpointNewNotesByDefault: true,
    treeActionMode: "leaf",
    desktopLayoutMode: android ? "focused" : "docked",
    menuStyle: android ? "ribbon" : "submenus",
    ribbonSide: "right",
    checklistStatusStyles: builtInChecklistStyles(),
    spellcheckEnabled: true,
    workdayStart: "09:00",
    workdayEnd: "18:00",
    kdfTier: "standard",
    recentVaults: [],
  };
}

/** The languages of the settings panel's list, in this order, each under its own name. */
export const offeredLanguages = [
  { code: "en", name: "English" },
  { code: "ru", name: "Русский" },
  { code: "eo", name: "Esperanto (debug: shows keys)" },
] as const;
