// The fake backend's vault files: open, switch, create, save as, re-encrypt and the original a
// re-encryption leaves behind.
import type { FakeCommands, FakeContext } from "./state";

export const defaultVaultPath = "/data/tessaline.vault";

export function vaultCommands({ backend, vaults, open }: FakeContext): FakeCommands {
  const switchTo = (path: string, passphrase: unknown, keepOnFailure: boolean) => {
    if (path === backend.state.current && !backend.state.locked && backend.state.vaultOpen) return path;
    const vault = vaults.get(path) ?? { passphrase: null, notes: [] };
    vaults.set(path, vault);
    if (vault.passphrase !== null && vault.passphrase !== passphrase) {
      if (!keepOnFailure) Object.assign(backend.state, { current: path, locked: true, vaultOpen: false });
      throw new Error("ENCRYPTED");
    }
    Object.assign(backend.state, { current: path, locked: false, vaultOpen: true });
    return path;
  };
  return {
    init_database: () => ({
      locked: backend.state.locked,
      vaultOpen: backend.state.vaultOpen,
      openError: backend.state.openError,
    }),
    get_current_database_path: () => backend.state.current,
    get_default_database_path: () => defaultVaultPath,
    is_current_database_encrypted: () => backend.state.vaultOpen && vaults.get(backend.state.current)!.passphrase !== null,
    vault_exists: ({ path }) => vaults.has(path as string),
    switch_database: ({ newPath, passphrase }) => switchTo(newPath as string, passphrase, false),
    try_switch_database: ({ newPath, passphrase }) => {
      if (!vaults.has(newPath as string)) throw new Error("That vault's file is no longer where it was");
      return switchTo(newPath as string, passphrase, true);
    },
    create_new_vault: ({ path, passphrase }) => {
      if (vaults.has(path as string)) throw new Error("VAULT_NAME_CONFLICT");
      vaults.set(path as string, { passphrase: (passphrase as string | null) ?? null, notes: [] });
      Object.assign(backend.state, { current: path, locked: false, vaultOpen: true });
      return path;
    },
    save_database_as: ({ newPath }) => {
      const source = open();
      vaults.set(newPath as string, { passphrase: source.passphrase, notes: source.notes.map((n) => ({ ...n })) });
      backend.state.current = newPath as string;
      return newPath;
    },
    reencrypt_database: ({ newPath, passphrase }) => {
      const source = open();
      backend.superseded = { path: backend.state.current, was_encrypted: source.passphrase !== null };
      vaults.set(newPath as string, { passphrase: (passphrase as string | null) ?? null, notes: source.notes });
      backend.state.current = newPath as string;
      return newPath;
    },
    superseded_original_info: () => backend.superseded,
    remove_superseded_original: () => {
      if (backend.superseded) vaults.delete(backend.superseded.path);
      backend.superseded = null;
      return null;
    },
  };
}
