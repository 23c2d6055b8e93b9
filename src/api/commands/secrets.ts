// Secret references resolved through the password manager, and the clipboard that forgets them.
// Credentials and values pass through here and are never kept or logged.
import { invoke } from "../bridge";

export interface KeePassAuthResult {
  credential: string;
  freshlyPaired: boolean;
}

export interface SecretRef {
  entry: string;
  field: string;
}

export interface ResolvedSecret {
  entry: string;
  field: string;
  value: string | null;
  error: string | null;
}

export const secretCommands = {
  /** With no existing credential the password manager is asked to pair anew. */
  keepassAuthenticate: (existing: string | null) => invoke<KeePassAuthResult>("keepass_authenticate", { existing }),
  validateSecret: (credential: string, entry: string, field: string) =>
    invoke<boolean>("validate_secret", { credential, entry, field }),
  resolveSecrets: (credential: string, refs: SecretRef[]) =>
    invoke<ResolvedSecret[]>("resolve_secrets", { credential, refs }),
  async writeSecretToClipboard(text: string): Promise<void> {
    await invoke("write_secret_to_clipboard", { text });
  },
  async clearSecretClipboard(): Promise<void> {
    await invoke("clear_secret_clipboard");
  },
};
