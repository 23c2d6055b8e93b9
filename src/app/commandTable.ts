// The window's commands, one entry each: the toolbar's buttons and the vault menu's items, the note
// editor's actions and the keys. A command that opens a panel runs only when that panel is
// registered; one whose screen is not built has no handler and shows disabled.
import type { ImportResult } from "../api/commands/importExport";
import type { JoinResult } from "../api/commands/sync";
import type { SearchStep } from "../search/searchNotes";
import type { Command } from "../shell/commands";
import type { EditorMode } from "../editor/noteTextEditor";
import { formatCommands, type EditorTools, type FormatKind } from "../editor/toolbar/editorTools";
import type { PanelEntry, PanelId } from "./panelRegistry";
import type { Panels } from "./panels";

/** What the commands act on: the root's flows and state. */
export interface RootActions {
  panels: Panels;
  registry: readonly PanelEntry[];
  vault: { locked: boolean };
  /** The view switch's notes half. */
  closeCalendar: () => void;
  setEditorMode: (mode: EditorMode) => void;
  toggleSpellcheck: () => void;
  openDatabase: () => unknown;
  saveDatabaseAs: () => unknown;
  newVault: () => void;
  switchToRecent: (path: string) => unknown;
  unlockDatabase: () => unknown;
  encryptDatabase: () => unknown;
  decryptDatabase: () => unknown;
  checkpoint: () => unknown;
  setAutoCheckpointEnabled: (enabled: boolean) => unknown;
  openNoteColor: (anchor: { noteId: string; x: number; y: number }) => unknown;
  openNoteTags: (anchor: { noteId: string; x: number; y: number }) => unknown;
  openNoteMeta: (anchor: { noteId: string; x: number; y: number }) => unknown;
  historyBusy: () => boolean;
  /** The search panel opens; a step joins the trail. */
  openSearch: () => void;
  addSearchStep: (step: SearchStep) => void;
  /** A pairing ended: the pairing panel closes and the vault is shown again (a join's result, or null). */
  finishPairing: (joined: JoinResult | null) => unknown;
  /** An import was written: the dialog closes and the notes show it. */
  finishImport: (result: ImportResult) => unknown;
  exportNotes: () => unknown;
  /** The note editor's find bar opens, with its replace row when asked. */
  openFind: (withReplace: boolean) => void;
  /** The shown editor's formatting, insert groups and switches; null while no note is open. */
  editorTools: () => EditorTools | null;
  /** The editor's text size in percent of the theme's (100: the theme's own). */
  setEditorTextSize: (size: number) => void;
  /** Escape: the top pop-up layer closes. */
  closeTopPopup: (event: KeyboardEvent) => void;
}

/** Every command that opens a panel, with its label; it runs only once the panel is registered. */
const panelCommands: readonly { id: string; labelKey: string }[] = [
  { id: "history", labelKey: "toolbar.noteHistory" },
  { id: "open-history", labelKey: "noteEditor.openHistoryTitle" },
  { id: "calendar", labelKey: "toolbar.calendar" },
  { id: "open-sync", labelKey: "app.commands.openSync" },
  { id: "pair-device", labelKey: "sync.pair" },
  { id: "edit-tags", labelKey: "toolbar.editTags" },
  { id: "edit-templates", labelKey: "toolbar.editTemplates" },
  { id: "open-help", labelKey: "toolbar.help" },
  { id: "settings", labelKey: "toolbar.settings" },
  // The settings panel's entries for the deleted notes and the appearance.
  { id: "open-deleted-notes", labelKey: "deletedNotesPanel.title" },
  { id: "open-database-maintenance", labelKey: "settings.maintenance.open" },
  { id: "edit-appearance", labelKey: "settings.editAppearance" },
  { id: "import-notes", labelKey: "toolbar.dbSwitcher.importNotes" },
];

/** The command that opens the registered panel listing it; none while no panel does. */
function panelOpener(root: RootActions, id: string): (() => void) | undefined {
  const entry = root.registry.find((panel) => panel.openedBy.includes(id));
  return entry ? () => root.panels.show(entry.id as PanelId) : undefined;
}

function openFind(root: RootActions, withReplace: boolean, event: Event | undefined): void {
  event?.preventDefault();
  root.openFind(withReplace);
}

// A formatting key is the editor's no longer: the command does what the key did there.
function format(root: RootActions, kind: FormatKind, event: Event | undefined): void {
  event?.preventDefault();
  event?.stopPropagation();
  root.editorTools()?.format(kind);
}

export function rootCommands(root: RootActions): Command[] {
  const unlocked = () => !root.vault.locked;
  // Formatting, the symbol menus and the note's switches exist in the rich editor only.
  const rich = () => root.editorTools()?.rich() ?? false;
  const tools = () => root.editorTools();
  return [
    ...panelCommands.map(({ id, labelKey }) => ({
      id,
      labelKey,
      run: panelOpener(root, id),
      enabled: id === "import-notes" ? unlocked : undefined,
    })),
    { id: "search", labelKey: "toolbar.search", run: root.openSearch },
    { id: "recent", labelKey: "toolbar.recentNotes", run: () => root.addSearchStep({ kind: "recents", days: 7 }) },
    { id: "action-points", labelKey: "toolbar.actionPoints", run: () => root.addSearchStep({ kind: "action_points_unchecked" }) },
    // The notes half of the view switch closes the calendar; its other half is "calendar".
    { id: "show-notes", labelKey: "toolbar.view.notes", run: root.closeCalendar },
    { id: "toggle-spellcheck", labelKey: "toolbar.spellcheckOff", run: root.toggleSpellcheck },
    { id: "set-editor-mode", labelKey: "toolbar.editorMode.groupLabel", run: root.setEditorMode },
    { id: "open-database", labelKey: "toolbar.dbSwitcher.openDatabase", run: root.openDatabase },
    { id: "save-database-as", labelKey: "toolbar.dbSwitcher.saveAs", run: root.saveDatabaseAs },
    { id: "new-vault", labelKey: "toolbar.dbSwitcher.newVault", run: root.newVault },
    { id: "switch-to-recent", labelKey: "toolbar.dbSwitcher.recentLabel", run: root.switchToRecent },
    { id: "finish-pairing", labelKey: "sync.pair", run: root.finishPairing },
    { id: "finish-import", labelKey: "toolbar.dbSwitcher.importNotes", run: root.finishImport },
    { id: "export-notes", labelKey: "toolbar.dbSwitcher.exportNotes", run: root.exportNotes, enabled: unlocked },
    { id: "unlock-database", labelKey: "toolbar.dbSwitcher.unlock", run: root.unlockDatabase },
    { id: "encrypt-database", labelKey: "toolbar.dbSwitcher.encrypt", run: root.encryptDatabase },
    { id: "decrypt-database", labelKey: "toolbar.dbSwitcher.decrypt", run: root.decryptDatabase },
    // The note editor's actions.
    { id: "checkpoint", labelKey: "noteEditor.checkpointTitle", run: root.checkpoint, enabled: () => !root.historyBusy() },
    {
      id: "set-auto-checkpoint-enabled",
      labelKey: "noteEditor.autoCheckpointTitle",
      run: root.setAutoCheckpointEnabled,
      enabled: () => !root.historyBusy(),
    },
    { id: "open-note-color", labelKey: "noteEditor.setColorTitle", run: root.openNoteColor },
    { id: "open-note-tags", labelKey: "noteEditor.setTagsTitle", run: root.openNoteTags },
    { id: "open-note-meta", labelKey: "noteEditor.setMetaTitle", run: root.openNoteMeta },
    // Keys: Escape closes the top pop-up layer; the find keys open the find bar instead of the page's own.
    { id: "close-popup", labelKey: "app.commands.closePopup", run: root.closeTopPopup },
    { id: "find", labelKey: "app.commands.find", run: (event?: Event) => openFind(root, false, event) },
    { id: "find-replace", labelKey: "app.commands.findReplace", run: (event?: Event) => openFind(root, true, event) },
    // The editor toolbar's and the ribbon's controls.
    ...formatCommands.map(({ id, labelKey, kind }) => ({ id, labelKey, run: (event?: Event) => format(root, kind, event), enabled: rich })),
    {
      id: "toggle-insert-group",
      labelKey: "editorToolbar.insertGroup",
      run: (...args: Parameters<EditorTools["toggleInsertGroup"]>) => tools()?.toggleInsertGroup(...args),
      enabled: rich,
    },
    { id: "pick-insert-item", labelKey: "ribbon.open", run: (id: string) => tools()?.pickInsertItem(id), enabled: rich },
    { id: "toggle-folds", labelKey: "editorToolbar.foldsOff", run: (enabled: boolean) => tools()?.setFolds(enabled), enabled: rich },
    { id: "toggle-filters", labelKey: "editorToolbar.filtersOff", run: (enabled: boolean) => tools()?.setFilters(enabled), enabled: rich },
    { id: "set-editor-text-size", labelKey: "editorToolbar.textSize", run: root.setEditorTextSize },
  ];
}
