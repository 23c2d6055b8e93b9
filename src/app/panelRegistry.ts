// The panels and dialogs the root places, each declared once: its component (loaded when it first
// opens), its place in each layout, the commands that open it, its layer on the back stack and
// what it takes from the root. A panel whose screen is not built is not listed, so nothing opens
// empty; adding one is its own folder and one line of `panelRegistry`.
import type { Component, InjectionKey } from "vue";
import { calendarBinding } from "../calendar/panelBindings";
import { helpPanelBinding } from "../help/panelBindings";
import { deletedNotesBinding, historyPanelBinding } from "../history/panelBindings";
import { maintenanceBinding } from "../maintenance/panelBindings";
import { useSettingsStore } from "../settings/settingsStore";
import { tagManagerBinding, templateManagerBinding } from "../tags/panelBindings";
import { appearancePanel, helpPanel, historyPanel } from "./panelWidths";
import type { ResizablePanelOptions } from "./resizablePanel";

export type PanelId =
  | "history"
  | "appearance"
  | "help"
  | "calendar"
  | "tagManager"
  | "templateManager"
  | "settings"
  | "deletedNotes"
  | "maintenance"
  | "sync"
  | "pairing"
  | "import";

/** What a panel is given: its props and its event handlers, read from the root's state. */
export interface PanelBinding {
  props?: Record<string, unknown>;
  on?: Record<string, (...args: never[]) => unknown>;
}

export interface PanelEntry {
  id: PanelId;
  component: () => Promise<Component | { default: Component }>;
  /**
   * Docked: beside the editor and resizable ("side"), in place of the tree and editor ("main"), or
   * on top ("top"). Focused: an overlay over the whole window ("overlay") or on top ("top").
   */
  place: { docked: "side" | "main" | "top"; focused: "overlay" | "top" };
  /** A side panel's width: bounds and storage key, and its handle's tooltip. */
  width?: { options: ResizablePanelOptions; handleTitleKey: string };
  /** The commands that open it (toolbar buttons, menu items, editor actions). */
  openedBy: readonly string[];
  /**
   * "focused": a layer only when it opened while the focused layout showed; "always": in both.
   * A back step closes the newest layer; the panel's own close event closes it too.
   */
  layer: "focused" | "always";
  /** Pairing: a back step that closes it also cancels a join that waits. */
  cancelsJoinOnBack?: boolean;
  /** Its props and handlers; none when it needs nothing of the root. */
  bind?: () => PanelBinding;
}

/** Every panel that is built. */
export const panelRegistry: readonly PanelEntry[] = [
  {
    id: "history",
    component: () => import("../history/HistoryPanel.vue"),
    place: { docked: "side", focused: "overlay" },
    width: { options: historyPanel, handleTitleKey: "app.dragToResizeHistory" },
    openedBy: ["history", "open-history"],
    layer: "focused",
    bind: historyPanelBinding,
  },
  {
    id: "appearance",
    component: () => import("../appearance/AppearancePanel.vue"),
    place: { docked: "side", focused: "overlay" },
    width: { options: appearancePanel, handleTitleKey: "app.dragToResize" },
    openedBy: ["edit-appearance"],
    layer: "focused",
    bind: () => ({ props: { settings: useSettingsStore() } }),
  },
  {
    id: "help",
    component: () => import("../help/HelpPanel.vue"),
    place: { docked: "side", focused: "overlay" },
    width: { options: helpPanel, handleTitleKey: "app.dragToResize" },
    openedBy: ["open-help"],
    layer: "focused",
    bind: helpPanelBinding,
  },
  {
    id: "calendar",
    component: () => import("../calendar/CalendarView.vue"),
    place: { docked: "main", focused: "overlay" },
    openedBy: ["calendar"],
    layer: "focused",
    bind: calendarBinding,
  },
  {
    id: "deletedNotes",
    component: () => import("../history/DeletedNotesPanel.vue"),
    place: { docked: "top", focused: "top" },
    openedBy: ["open-deleted-notes"],
    layer: "always",
    bind: deletedNotesBinding,
  },
  {
    id: "settings",
    component: () => import("../settingsPanel/SettingsPanel.vue"),
    place: { docked: "top", focused: "top" },
    openedBy: ["settings"],
    layer: "always",
    bind: () => ({ props: { settings: useSettingsStore() } }),
  },
  {
    id: "maintenance",
    component: () => import("../maintenance/DatabaseMaintenancePanel.vue"),
    place: { docked: "top", focused: "top" },
    openedBy: ["open-database-maintenance"],
    layer: "always",
    bind: maintenanceBinding,
  },
  {
    id: "tagManager",
    component: () => import("../tags/TagManager.vue"),
    place: { docked: "top", focused: "top" },
    openedBy: ["edit-tags"],
    layer: "always",
    bind: tagManagerBinding,
  },
  {
    id: "templateManager",
    component: () => import("../tags/TemplateManager.vue"),
    place: { docked: "top", focused: "top" },
    openedBy: ["edit-templates"],
    layer: "always",
    bind: templateManagerBinding,
  },
  {
    id: "sync",
    component: () => import("../sync/panel/SyncPanel.vue"),
    place: { docked: "top", focused: "top" },
    openedBy: ["open-sync"],
    layer: "always",
  },
  {
    id: "pairing",
    component: () => import("../sync/pairing/PairDevicePanel.vue"),
    place: { docked: "top", focused: "top" },
    openedBy: ["pair-device"],
    layer: "always",
    cancelsJoinOnBack: true,
  },
  {
    id: "import",
    component: () => import("../import/ImportDialog.vue"),
    place: { docked: "top", focused: "top" },
    openedBy: ["import-notes"],
    layer: "always",
  },
];

/** Where the root reads its registry; a test gives it panels of its own. */
export const panelRegistryKey: InjectionKey<readonly PanelEntry[]> = Symbol("tsl-panel-registry");
