import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge, type RecordedCall } from "../testing/fakeBridge";
import { backendApi } from "./backendApi";
import { readClipboardText, writeClipboardText } from "./clipboardText";

const id = "0123456789abcdef0123456789abcdef";

interface CallCase {
  call: () => Promise<unknown>;
  name: string;
  args: Record<string, unknown>;
}

// Every wrapper once, with the exact object the backend receives: "?" keys as null when not
// given, keys the caller leaves undefined absent.
const everyCommand: CallCase[] = [
  { call: () => backendApi.initDatabase(), name: "init_database", args: {} },
  { call: () => backendApi.getCurrentDatabasePath(), name: "get_current_database_path", args: {} },
  { call: () => backendApi.getDefaultDatabasePath(), name: "get_default_database_path", args: {} },
  { call: () => backendApi.vaultExists("/v/a.vault"), name: "vault_exists", args: { path: "/v/a.vault" } },
  { call: () => backendApi.switchDatabase("/v/a.vault"), name: "switch_database", args: { newPath: "/v/a.vault", passphrase: null } },
  { call: () => backendApi.trySwitchDatabase("/v/a.vault", "pw"), name: "try_switch_database", args: { newPath: "/v/a.vault", passphrase: "pw" } },
  { call: () => backendApi.saveDatabaseAs("/v/b.vault"), name: "save_database_as", args: { newPath: "/v/b.vault" } },
  { call: () => backendApi.reencryptDatabase(), name: "reencrypt_database", args: { newPath: null, passphrase: null, kdfTier: null } },
  { call: () => backendApi.supersededOriginalInfo(), name: "superseded_original_info", args: {} },
  { call: () => backendApi.removeSupersededOriginal(), name: "remove_superseded_original", args: {} },
  { call: () => backendApi.createNewVault("Work"), name: "create_new_vault", args: { name: "Work", path: null, passphrase: null, kdfTier: null } },
  { call: () => backendApi.allowFsPath("/v/a.vault"), name: "allow_fs_path", args: { path: "/v/a.vault" } },
  { call: () => backendApi.importVaultBytes("AAAA"), name: "import_vault_bytes", args: { bytesBase64: "AAAA", suggestedName: null } },
  { call: () => backendApi.exportVaultBytes(), name: "export_vault_bytes", args: {} },
  { call: () => backendApi.verifyVaultNow(), name: "verify_vault_now", args: {} },
  { call: () => backendApi.getBackupSettings(), name: "get_backup_settings", args: {} },
  { call: () => backendApi.setDailyBackups(true), name: "set_daily_backups", args: { enabled: true } },

  { call: () => backendApi.getAllNotes(), name: "get_all_notes", args: {} },
  { call: () => backendApi.getNotesForRefLookup(), name: "get_notes_for_ref_lookup", args: {} },
  { call: () => backendApi.getNote(id), name: "get_note", args: { id } },
  { call: () => backendApi.createNote("Title"), name: "create_note", args: { title: "Title", parentId: null } },
  { call: () => backendApi.updateNote(id, "T", "text"), name: "update_note", args: { id, title: "T", content: "text" } },
  { call: () => backendApi.deleteNote(id), name: "delete_note", args: { id } },
  { call: () => backendApi.deleteNoteSubtree(id), name: "delete_note_subtree", args: { id } },
  { call: () => backendApi.moveNote(id, null, 3), name: "move_note", args: { noteId: id, newParentId: null, newSortOrder: 3 } },
  { call: () => backendApi.moveNoteAsLeaf(id, id, 0), name: "move_note_as_leaf", args: { noteId: id, newParentId: id, newSortOrder: 0 } },
  { call: () => backendApi.updateNoteTags(id, null), name: "update_note_tags", args: { noteId: id, tags: null } },
  { call: () => backendApi.updateNoteLeafColor(id, ""), name: "update_note_leaf_color", args: { noteId: id, color: "" } },
  { call: () => backendApi.updateNoteColor(id, "#fab387", "border"), name: "update_note_color", args: { noteId: id, color: "#fab387", treatment: "border" } },
  { call: () => backendApi.setNoteAutoCheckpointEnabled(id, false), name: "set_note_auto_checkpoint_enabled", args: { noteId: id, enabled: false } },

  { call: () => backendApi.updateNoteFoldState(id, "h:2", true), name: "update_note_fold_state", args: { noteId: id, key: "h:2", collapsed: true } },
  { call: () => backendApi.updateNoteFoldsEnabled(id, true), name: "update_note_folds_enabled", args: { noteId: id, enabled: true } },
  { call: () => backendApi.updateNoteFilterState(id, "b", null), name: "update_note_filter_state", args: { noteId: id, key: "b", filter: null } },
  { call: () => backendApi.updateNoteFiltersEnabled(id, false), name: "update_note_filters_enabled", args: { noteId: id, enabled: false } },
  { call: () => backendApi.updateNoteViewPosition(id, { raw: 12 }), name: "update_note_view_position", args: { noteId: id, position: { raw: 12 } } },

  { call: () => backendApi.createNoteSnapshot(id), name: "create_note_snapshot", args: { noteId: id } },
  { call: () => backendApi.getNoteSnapshots(id), name: "get_note_snapshots", args: { historyId: id } },
  { call: () => backendApi.getLatestSnapshotCreatedAt(id), name: "get_latest_snapshot_created_at", args: { historyId: id } },
  { call: () => backendApi.setNoteSnapshotLabel(id, null), name: "set_note_snapshot_label", args: { snapshotId: id, label: null } },
  { call: () => backendApi.deleteNoteSnapshot(id), name: "delete_note_snapshot", args: { snapshotId: id } },
  { call: () => backendApi.deleteAllNoteSnapshots(id), name: "delete_all_note_snapshots", args: { historyId: id } },
  { call: () => backendApi.getDeletedNoteHistories(), name: "get_deleted_note_histories", args: {} },
  { call: () => backendApi.recoverDeletedNote(id), name: "recover_deleted_note", args: { historyId: id } },
  { call: () => backendApi.notesWithConflicts(), name: "notes_with_conflicts", args: {} },
  { call: () => backendApi.historySnapshotCounts(), name: "history_snapshot_counts", args: {} },
  {
    call: () => backendApi.previewHistoryCleanup(null, [id], true),
    name: "preview_history_cleanup",
    args: { cutoffBefore: null, historyIds: [id], includeDeleted: true },
  },
  { call: () => backendApi.deleteHistorySnapshots([id]), name: "delete_history_snapshots", args: { snapshotIds: [id] } },
  { call: () => backendApi.gcNoteBlobs(id), name: "gc_note_blobs", args: { historyId: id } },

  { call: () => backendApi.saveImageBlob(id, "AAAA", "image/png"), name: "save_image_blob", args: { noteId: id, bytesBase64: "AAAA", mime: "image/png" } },
  { call: () => backendApi.getImageBlob(id), name: "get_image_blob", args: { id } },
  { call: () => backendApi.previewOrphanedBlobs(), name: "preview_orphaned_blobs", args: {} },
  { call: () => backendApi.deleteContentBlobs([id]), name: "delete_content_blobs", args: { blobIds: [id] } },

  { call: () => backendApi.getTags(), name: "get_tags", args: {} },
  { call: () => backendApi.createTag("work"), name: "create_tag", args: { name: "work", color: "#cdd6f4" } },
  { call: () => backendApi.updateTag(id, "home", "#a6e3a1"), name: "update_tag", args: { id, name: "home", color: "#a6e3a1" } },
  { call: () => backendApi.deleteTag(id), name: "delete_tag", args: { id } },
  { call: () => backendApi.getTemplates(), name: "get_templates", args: {} },
  { call: () => backendApi.createTemplate("Person", ["Phone"]), name: "create_template", args: { name: "Person", fields: ["Phone"] } },
  { call: () => backendApi.updateTemplate(id, "Person", []), name: "update_template", args: { id, name: "Person", fields: [] } },
  { call: () => backendApi.deleteTemplate(id), name: "delete_template", args: { id } },

  { call: () => backendApi.getAppFeatures(), name: "get_app_features", args: {} },
  { call: () => backendApi.isCurrentDatabaseEncrypted(), name: "is_current_database_encrypted", args: {} },
  { call: () => backendApi.getDiagnostics(), name: "get_diagnostics", args: {} },
  { call: () => backendApi.logFrontend("error", "boom"), name: "log_frontend", args: { level: "error", message: "boom" } },
  { call: () => backendApi.toggleDevtools(), name: "toggle_devtools", args: {} },
  { call: () => backendApi.exportAppearanceSettings("{}"), name: "export_appearance_settings", args: { content: "{}" } },
  { call: () => backendApi.importAppearanceSettings(), name: "import_appearance_settings", args: {} },

  { call: () => backendApi.importPickSource("obsidian"), name: "import_pick_source", args: { format: "obsidian" } },
  {
    call: () => backendApi.importPreview({ frontmatterTitle: true, stripNumericPrefixes: false, dropComments: true }),
    name: "import_preview",
    args: { options: { frontmatterTitle: true, stripNumericPrefixes: false, dropComments: true } },
  },
  {
    call: () =>
      backendApi.importCommit({
        createImportRoot: null,
        defaultTarget: { kind: "root" },
        overrides: [],
        excluded: [2],
        options: { frontmatterTitle: false, stripNumericPrefixes: false, dropComments: false },
        whenLocal: "2024-05-01 10:00",
      }),
    name: "import_commit",
    args: {
      plan: {
        createImportRoot: null,
        defaultTarget: { kind: "root" },
        overrides: [],
        excluded: [2],
        options: { frontmatterTitle: false, stripNumericPrefixes: false, dropComments: false },
        whenLocal: "2024-05-01 10:00",
      },
    },
  },
  { call: () => backendApi.importCancel(), name: "import_cancel", args: {} },
  { call: () => backendApi.importProgress(), name: "import_progress", args: {} },
  { call: () => backendApi.exportMarkdown(), name: "export_markdown", args: {} },

  { call: () => backendApi.syncJoin("192.168.1.24:51413", "123456", "Laptop"), name: "sync_join", args: { address: "192.168.1.24:51413", code: "123456", deviceName: "Laptop" } },
  { call: () => backendApi.syncStatus(), name: "sync_status", args: {} },
  { call: () => backendApi.syncSetListening(true), name: "sync_set_listening", args: { on: true } },
  { call: () => backendApi.syncStartPairing("Desk"), name: "sync_start_pairing", args: { deviceName: "Desk" } },
  { call: () => backendApi.syncFinishJoin("pw"), name: "sync_finish_join", args: { passphrase: "pw", anyway: false } },
  { call: () => backendApi.syncCancelJoin(), name: "sync_cancel_join", args: {} },
  { call: () => backendApi.syncReadLink("tessaline://pair?a=h&p=1&c=2"), name: "sync_read_link", args: { link: "tessaline://pair?a=h&p=1&c=2" } },
  { call: () => backendApi.syncReconcile(), name: "sync_reconcile", args: {} },
  { call: () => backendApi.syncSetPeerAddress(id, "10.0.0.2:4000"), name: "sync_set_peer_address", args: { peer: id, address: "10.0.0.2:4000" } },
  { call: () => backendApi.syncUnpair(id), name: "sync_unpair", args: { peer: id } },
  { call: () => backendApi.syncKeepConflict(id, "Mine", "typed here"), name: "sync_keep_conflict", args: { noteId: id, title: "Mine", content: "typed here" } },

  { call: () => backendApi.spellStatus(), name: "spell_status", args: {} },
  { call: () => backendApi.spellCheck(["teh"], true), name: "spell_check", args: { texts: ["teh"], markdown: true } },
  { call: () => backendApi.spellSuggest("teh"), name: "spell_suggest", args: { word: "teh" } },
  { call: () => backendApi.spellAddWord("Tessaline"), name: "spell_add_word", args: { word: "Tessaline" } },
  { call: () => backendApi.spellRemoveWord("Tessaline"), name: "spell_remove_word", args: { word: "Tessaline" } },
  { call: () => backendApi.spellSetDictionaryActive("de_DE", false), name: "spell_set_dictionary_active", args: { name: "de_DE", active: false } },
  { call: () => backendApi.spellRemoveDictionary("de_DE"), name: "spell_remove_dictionary", args: { name: "de_DE" } },
  { call: () => backendApi.spellAddDictionary(), name: "spell_add_dictionary", args: {} },

  { call: () => backendApi.keepassAuthenticate(null), name: "keepass_authenticate", args: { existing: null } },
  { call: () => backendApi.validateSecret("c", "https://bank", "login"), name: "validate_secret", args: { credential: "c", entry: "https://bank", field: "login" } },
  {
    call: () => backendApi.resolveSecrets("c", [{ entry: "https://bank", field: "password" }]),
    name: "resolve_secrets",
    args: { credential: "c", refs: [{ entry: "https://bank", field: "password" }] },
  },
  { call: () => backendApi.writeSecretToClipboard("s3cret"), name: "write_secret_to_clipboard", args: { text: "s3cret" } },
  { call: () => backendApi.clearSecretClipboard(), name: "clear_secret_clipboard", args: {} },

  { call: () => writeClipboardText("copied"), name: "plugin:clipboard-manager|write_text", args: { text: "copied" } },
  { call: () => readClipboardText(), name: "plugin:clipboard-manager|read_text", args: {} },
];

describe("backendApi", () => {
  let calls: RecordedCall[];
  beforeEach(() => {
    calls = installFakeBridge();
  });

  it("sends each command its exact argument object", async () => {
    for (const c of everyCommand) {
      calls.length = 0;
      await c.call();
      expect(calls, c.name).toStrictEqual([{ name: c.name, args: c.args }]);
    }
  });

  it("has one wrapper per command, each covered above", () => {
    const camelCase = (name: string) => name.replace(/_([a-z])/g, (_, letter: string) => letter.toUpperCase());
    const covered = everyCommand.map((c) => c.name).filter((name) => !name.startsWith("plugin:"));
    expect(Object.keys(backendApi)).toHaveLength(97);
    expect(new Set(covered).size).toBe(97);
    expect(Object.keys(backendApi).sort()).toStrictEqual(covered.map(camelCase).sort());
  });

  it("leaves out keys the caller leaves undefined and sends given values unchanged", async () => {
    const cases: CallCase[] = [
      { call: () => backendApi.createNote("T", id, false), name: "create_note", args: { title: "T", parentId: id, autoCheckpointEnabled: false } },
      { call: () => backendApi.createNote("T", undefined, undefined), name: "create_note", args: { title: "T", parentId: null } },
      { call: () => backendApi.createTag("t", "#ff0000"), name: "create_tag", args: { name: "t", color: "#ff0000" } },
      { call: () => backendApi.syncFinishJoin("pw", true), name: "sync_finish_join", args: { passphrase: "pw", anyway: true } },
      {
        call: () => backendApi.reencryptDatabase(undefined, "pw", "maximum"),
        name: "reencrypt_database",
        args: { newPath: null, passphrase: "pw", kdfTier: "maximum" },
      },
      {
        call: () => backendApi.createNewVault("W", "/v/W.vault", undefined, undefined),
        name: "create_new_vault",
        args: { name: "W", path: "/v/W.vault", passphrase: null, kdfTier: null },
      },
    ];
    for (const c of cases) {
      calls.length = 0;
      await c.call();
      expect(calls, c.name).toStrictEqual([{ name: c.name, args: c.args }]);
    }
  });

  it("passes a rejection to the caller unchanged", async () => {
    const failure = new Error("Note not found");
    installFakeBridge(() => {
      throw failure;
    });
    await expect(backendApi.getNote(id)).rejects.toBe(failure);
    await expect(backendApi.deleteNote(id)).rejects.toBe(failure);
    await expect(backendApi.exportAppearanceSettings("{}")).rejects.toBe(failure);
    await expect(backendApi.importAppearanceSettings()).rejects.toBe(failure);
  });
});

describe("backendApi answers", () => {
  it("renames the superseded original's members and hands on no answer as null", async () => {
    installFakeBridge(() => ({ path: "/v/old.vault", was_encrypted: true }));
    expect(await backendApi.supersededOriginalInfo()).toStrictEqual({ path: "/v/old.vault", wasEncrypted: true });
    installFakeBridge(() => null);
    expect(await backendApi.supersededOriginalInfo()).toBeNull();
  });

  it("turns a cancelled appearance dialog into false or null", async () => {
    installFakeBridge(() => {
      throw new Error("CANCELLED");
    });
    expect(await backendApi.exportAppearanceSettings("{}")).toBe(false);
    expect(await backendApi.importAppearanceSettings()).toBeNull();
  });

  it("answers true for a written appearance file and the parsed record of a read one", async () => {
    installFakeBridge((name) => (name === "import_appearance_settings" ? '{\n  "version": 1,\n  "uiScale": 125\n}' : null));
    expect(await backendApi.exportAppearanceSettings("{}")).toBe(true);
    expect(await backendApi.importAppearanceSettings()).toStrictEqual({ version: 1, uiScale: 125 });
  });

  it("answers null for an appearance file that is not JSON", async () => {
    installFakeBridge(() => "not json");
    expect(await backendApi.importAppearanceSettings()).toBeNull();
  });

  it("ignores a failure of the developer-tools toggle", async () => {
    installFakeBridge(() => {
      throw new Error("main window not found");
    });
    await expect(backendApi.toggleDevtools()).resolves.toBeUndefined();
  });
});
