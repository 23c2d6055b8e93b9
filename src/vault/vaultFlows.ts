// The flows that decide which vault the window shows: start-up, unlocking, opening, switching to
// a recent vault, creating, saving as, encrypting and decrypting, and the reloads after a vault
// change or a sync run. The backend does the file work; these choose the file, ask for the
// passphrase, call the commands in order and reload the window's data.
//
// Every flow saves the open note before the vault changes under it, as every other save point
// does: otherwise edits not yet written are lost, or sent to a vault that lacks the note.
import { reactive } from "vue";
import { backendApi } from "../api/backendApi";
import { errorText, isEncryptedError, isVaultNameConflict } from "../api/errorMarkers";
import { showInfo } from "../api/toasts";
import { vaultDisplayName } from "../api/vaultDisplayName";
import type { JoinResult } from "../api/commands/sync";
import type { NoteWorkspace } from "../notes/noteWorkspace";
import { t } from "../i18n/messages";
import { askConfirm } from "../popups/confirmStore";
import type { SettingsRecord } from "../settings/settingsDefaults";
import { rememberRecentVault } from "../settings/settingsStore";
import type { SyncStore } from "../sync/syncStore";
import { mergeNote } from "../sync/noteMerge";
import type { NewVaultDialog, PassphraseDialog } from "./vaultDialogState";
import { chooseNewVaultFileDialog, createVaultDialog, openVaultDialog, saveVaultAsDialog } from "./vaultFileDialogs";

export interface VaultState {
  currentPath: string;
  defaultPath: string;
  /** The two paths have been read once; the window title waits for them. */
  pathsRead: boolean;
  encrypted: boolean;
  locked: boolean;
}

export function createVaultState(): VaultState {
  return reactive({ currentPath: "", defaultPath: "", pathsRead: false, encrypted: false, locked: false });
}

export interface VaultFlowDeps {
  vault: VaultState;
  workspace: NoteWorkspace;
  settings: SettingsRecord;
  passphrase: PassphraseDialog;
  newVault: NewVaultDialog;
  sync: Pick<SyncStore, "refreshSyncStatus" | "startSyncEvents" | "onSyncReload">;
  /** Reads the set of notes with a sync conflict again, for the search's conflicts step. */
  readConflicts: () => Promise<void>;
  /** Closes the screens that show one vault's history. */
  closeVaultPanels: () => void;
}

/** A failure outside the dialogs: a console line and a blocking alert with the failure's text. */
function alertFailure(consoleLine: string, error: unknown, text: (message: string) => string): void {
  console.error(`[tessaline] ${consoleLine}`, error);
  window.alert(text(errorText(error)));
}

export function createVaultFlows(deps: VaultFlowDeps) {
  const { vault, workspace, settings, passphrase, newVault } = deps;
  const label = (path: string) => vaultDisplayName(path, vault.defaultPath);

  async function loadVault(): Promise<void> {
    void deps.sync.refreshSyncStatus();
    await workspace.reloadAll();
    workspace.clearSelection();
    deps.closeVaultPanels();
  }

  async function finishChange(unlocked: boolean): Promise<void> {
    if (unlocked) vault.locked = false;
    vault.encrypted = await backendApi.isCurrentDatabaseEncrypted();
    rememberRecentVault(settings, vault.currentPath, label(vault.currentPath));
    await loadVault();
  }

  // The previous vault is closed: nothing of it may stay on screen to be acted on.
  function enterLocked(): void {
    vault.locked = true;
    vault.encrypted = false;
    workspace.clearAll();
  }

  /** Asks for the passphrase of `path` and opens it with `open`. */
  function askToUnlock(path: string, open: (passphrase: string) => Promise<string>): void {
    passphrase.ask("unlock", label(path), async (typed) => {
      await workspace.saveOpenNote();
      vault.currentPath = await open(typed);
      await finishChange(true);
    });
  }

  async function startUp(): Promise<void> {
    void deps.sync.startSyncEvents();
    deps.sync.onSyncReload(reloadAfterSync);
    const status = await backendApi.initDatabase();
    const [currentPath, defaultPath] = await Promise.all([
      backendApi.getCurrentDatabasePath(),
      backendApi.getDefaultDatabasePath(),
    ]);
    Object.assign(vault, { currentPath, defaultPath, pathsRead: true });
    if (status.locked) {
      enterLocked();
      askToUnlock(currentPath, (typed) => backendApi.switchDatabase(currentPath, typed));
    } else if (status.vaultOpen) {
      await finishChange(false);
    } else {
      newVault.show(true, status.openError);
    }
  }

  async function openDatabase(): Promise<void> {
    const path = await openVaultDialog(vault.currentPath);
    if (path === null) return;
    try {
      await workspace.saveOpenNote();
      vault.currentPath = await backendApi.switchDatabase(path, null);
      await finishChange(true);
    } catch (error) {
      if (!isEncryptedError(error)) return alertFailure("Failed to switch database:", error, (message) => t("app.errors.openDatabaseFailed", { message }));
      // The backend has moved to the new file already and holds it locked.
      const locked = await backendApi.getCurrentDatabasePath();
      vault.currentPath = locked;
      enterLocked();
      askToUnlock(locked, (typed) => backendApi.switchDatabase(locked, typed));
    }
  }

  async function switchToRecent(path: string): Promise<void> {
    try {
      if (!(await backendApi.vaultExists(path))) {
        settings.recentVaults = settings.recentVaults.filter((entry) => entry.path !== path);
        showInfo(t("toolbar.dbSwitcher.recentLabel"), t("app.errors.recentVaultMissing"));
        return;
      }
      await workspace.saveOpenNote();
      vault.currentPath = await backendApi.trySwitchDatabase(path, null);
      await finishChange(true);
    } catch (error) {
      // A sealed vault: the current one stays open until the passphrase opens the other.
      if (isEncryptedError(error)) return askToUnlock(path, (typed) => backendApi.trySwitchDatabase(path, typed));
      alertFailure("Failed to switch to recent vault:", error, (message) => t("app.errors.openDatabaseFailed", { message }));
    }
  }

  function unlockDatabase(): void {
    const path = vault.currentPath;
    askToUnlock(path, (typed) => backendApi.switchDatabase(path, typed));
  }

  async function createVault(name: string): Promise<void> {
    const dialog = newVault.state;
    if (dialog.busy) return;
    dialog.busy = true;
    dialog.error = null;
    try {
      const path = await createVaultDialog(name);
      if (path === null) return;
      await workspace.saveOpenNote();
      vault.currentPath = await backendApi.createNewVault(name, path, null, null);
      Object.assign(vault, { locked: false, encrypted: false });
      rememberRecentVault(settings, vault.currentPath, name);
      newVault.close();
      await loadVault();
    } catch (error) {
      dialog.error = isVaultNameConflict(error) ? t("newVaultModal.errorConflict") : errorText(error);
    } finally {
      dialog.busy = false;
    }
  }

  /** The forced dialog's way out to an existing file; a cancelled choice leaves no dialog open. */
  function openExisting(): Promise<void> {
    newVault.close();
    return openDatabase();
  }

  async function saveDatabaseAs(): Promise<void> {
    const path = await saveVaultAsDialog(vault.currentPath);
    if (path === null) return;
    try {
      await workspace.saveOpenNote();
      vault.currentPath = await backendApi.saveDatabaseAs(path);
      await finishChange(false);
    } catch (error) {
      alertFailure("Failed to save database as:", error, (message) => t("app.errors.saveDatabaseFailed", { message }));
    }
  }

  async function encryptDatabase(): Promise<void> {
    const path = await chooseNewVaultFileDialog(vault.currentPath);
    if (path === null) return;
    passphrase.ask("set", label(path), async (typed) => {
      await workspace.saveOpenNote();
      vault.currentPath = await backendApi.reencryptDatabase(path, typed, settings.kdfTier);
      await finishChange(true);
      // Once the re-encryption's own work is done.
      setTimeout(() => void offerToRemoveOriginal(), 0);
    });
  }

  async function offerToRemoveOriginal(): Promise<void> {
    let info;
    try {
      info = await backendApi.supersededOriginalInfo();
    } catch (error) {
      console.error("[tessaline] Could not read the superseded original:", error);
      return;
    }
    if (!info) return;
    const { path } = info;
    const question = info.wasEncrypted ? t("app.removeOriginalEncrypted", { path }) : t("app.removeOriginalPlain", { path });
    const remove = await askConfirm(question, {
      destructive: true,
      confirmLabel: t("app.removeOriginalConfirm"),
      cancelLabel: t("app.removeOriginalKeep"),
    });
    if (!remove) {
      showInfo(t("app.originalToastTitle"), t("app.originalKept", { path }));
      return;
    }
    try {
      await backendApi.removeSupersededOriginal();
      showInfo(t("app.originalToastTitle"), t("app.originalRemoved"));
    } catch (error) {
      alertFailure("Failed to remove the original file:", error, (message) => t("app.errors.removeOriginalFailed", { message }));
    }
  }

  async function decryptDatabase(): Promise<void> {
    const path = await chooseNewVaultFileDialog(vault.currentPath);
    if (path === null) return;
    if (!(await askConfirm(t("app.confirmDecrypt"), { destructive: true }))) return;
    try {
      await workspace.saveOpenNote();
      vault.currentPath = await backendApi.reencryptDatabase(path, null, null);
      await finishChange(true);
    } catch (error) {
      alertFailure("Failed to decrypt database:", error, (message) => t("app.errors.decryptFailed", { message }));
    }
  }

  /**
   * After a pairing: the vault again, as after a switch. A join adopted the other device's vault,
   * where the note open before is not; notes this device had stay in their own database.
   */
  async function afterPairing(joined: JoinResult | null): Promise<void> {
    if (!joined) {
      await workspace.saveOpenNote();
      return loadVault();
    }
    vault.currentPath = joined.joinedDatabase;
    await finishChange(true);
    if (joined.previousDatabase === null) return;
    showInfo(
      t("sync.pairing.joined.title", { peer: joined.peer }),
      t("sync.pairing.joined.keptNotes", { path: joined.previousDatabase }),
    );
  }

  /** The received version, about to be written over, kept as a conflict; else as a plain snapshot. */
  async function keepReceivedVersion(noteId: string, typedHere: { title: string; content: string }): Promise<void> {
    try {
      await backendApi.syncKeepConflict(noteId, typedHere.title, typedHere.content);
    } catch (error) {
      // No run's writer is known for it (the vault was opened again meanwhile): it is kept all the same.
      console.error("[tessaline] Failed to keep a sync conflict:", error);
      await backendApi.createNoteSnapshot(noteId);
    }
  }

  /**
   * After a sync run changed notes: the lists and the conflict set again, and the open note when
   * it changed elsewhere, taken into the living editor. Edits not yet stored here are merged with
   * the received text against the text last stored; where the two overlap, the edits typed here
   * stay and the received version is kept as a conflict snapshot of the device it came from.
   */
  async function reloadAfterSync(): Promise<void> {
    workspace.flushEditor();
    const open = workspace.openNote.value;
    const before = open ? workspace.store.get(open.id) : undefined;
    await workspace.reloadAll();
    void deps.readConflicts();
    if (!open || workspace.openNote.value?.id !== open.id) return;
    const after = workspace.store.get(open.id);
    if (!after) return workspace.clearSelection();
    if (before && after.title === before.title && after.content === before.content) return;
    const fresh = await backendApi.getNote(open.id);
    if (!fresh) return workspace.clearSelection();
    const base = before ?? fresh;
    workspace.flushEditor();
    const current = workspace.openNote.value;
    if (current?.id !== open.id) return;
    if (mergeNote(base, current, fresh).conflicted) {
      await keepReceivedVersion(open.id, current);
      void deps.readConflicts();
    }
    // Keys typed meanwhile went into the living editor: the flush takes them into the merge, and
    // nothing runs between it and the editor taking the merged text.
    workspace.flushEditor();
    const here = workspace.openNote.value;
    if (here?.id !== open.id) return;
    const merged = mergeNote(base, here, fresh);
    const inPlace = merged.content === here.content || workspace.replaceEditorText(merged.content);
    workspace.openNote.value = { ...fresh, title: merged.title, content: merged.content };
    if (!inPlace) workspace.restoreVersion.value += 1;
    // Stored once the reload has ended: a save now waits for it.
    if (merged.edited) void workspace.saveOpenNote();
  }

  return {
    startUp,
    loadVault,
    openDatabase,
    switchToRecent,
    unlockDatabase,
    createVault,
    openExisting,
    saveDatabaseAs,
    encryptDatabase,
    decryptDatabase,
    offerToRemoveOriginal,
    reloadAfterSync,
    afterPairing,
  };
}

export type VaultFlows = ReturnType<typeof createVaultFlows>;
