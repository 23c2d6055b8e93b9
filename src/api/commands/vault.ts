// Vault files: opening, creating, copying, re-encrypting, verifying and backing up.
import { invoke } from "../bridge";

export type KdfTier = "standard" | "maximum";

export interface DbStatus {
  locked: boolean;
  vaultOpen: boolean;
  openError: string | null;
}

export interface SupersededOriginal {
  path: string;
  wasEncrypted: boolean;
}

export interface VerifyProblem {
  item: string;
  kind: "note" | "snapshot" | "blob" | "tag" | "template";
  problem:
    | "meta-unreadable"
    | "meta-malformed"
    | "body-unreadable"
    | "body-missing"
    | "body-not-text"
    | "blob-id-mismatch";
  detail: string;
}

export interface VerifyReport {
  checked: number;
  notes: number;
  snapshots: number;
  blobs: number;
  tags: number;
  templates: number;
  problems: VerifyProblem[];
}

export interface BackupSettings {
  enabled: boolean;
  folder: string;
}

interface SupersededOriginalAnswer {
  path: string;
  was_encrypted: boolean;
}

export const vaultCommands = {
  initDatabase: () => invoke<DbStatus>("init_database"),
  getCurrentDatabasePath: () => invoke<string>("get_current_database_path"),
  getDefaultDatabasePath: () => invoke<string>("get_default_database_path"),
  vaultExists: (path: string) => invoke<boolean>("vault_exists", { path }),
  switchDatabase: (newPath: string, passphrase?: string | null) =>
    invoke<string>("switch_database", { newPath, passphrase: passphrase ?? null }),
  trySwitchDatabase: (newPath: string, passphrase?: string | null) =>
    invoke<string>("try_switch_database", { newPath, passphrase: passphrase ?? null }),
  saveDatabaseAs: (newPath: string) => invoke<string>("save_database_as", { newPath }),
  reencryptDatabase: (newPath?: string | null, passphrase?: string | null, kdfTier?: KdfTier | null) =>
    invoke<string>("reencrypt_database", {
      newPath: newPath ?? null,
      passphrase: passphrase ?? null,
      kdfTier: kdfTier ?? null,
    }),
  async supersededOriginalInfo(): Promise<SupersededOriginal | null> {
    const info = await invoke<SupersededOriginalAnswer | null>("superseded_original_info");
    return info ? { path: info.path, wasEncrypted: info.was_encrypted } : null;
  },
  async removeSupersededOriginal(): Promise<void> {
    await invoke("remove_superseded_original");
  },
  createNewVault: (name: string, path?: string | null, passphrase?: string | null, kdfTier?: KdfTier | null) =>
    invoke<string>("create_new_vault", {
      name,
      path: path ?? null,
      passphrase: passphrase ?? null,
      kdfTier: kdfTier ?? null,
    }),
  async allowFsPath(path: string): Promise<void> {
    await invoke("allow_fs_path", { path });
  },
  importVaultBytes: (bytesBase64: string, suggestedName?: string | null) =>
    invoke<string>("import_vault_bytes", { bytesBase64, suggestedName: suggestedName ?? null }),
  exportVaultBytes: () => invoke<string>("export_vault_bytes"),
  verifyVaultNow: () => invoke<VerifyReport>("verify_vault_now"),
  getBackupSettings: () => invoke<BackupSettings>("get_backup_settings"),
  async setDailyBackups(enabled: boolean): Promise<void> {
    await invoke("set_daily_backups", { enabled });
  },
};
