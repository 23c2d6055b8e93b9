// The few backend failures the page handles itself are recognised by fixed texts in the error.

/** A failure's text: an Error's message, or the value as text. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The vault is sealed and no passphrase, or a wrong one, was given. */
export function isEncryptedError(error: unknown): boolean {
  return errorText(error).includes("ENCRYPTED");
}

/** `create_new_vault` found something at the vault's path. */
export function isVaultNameConflict(error: unknown): boolean {
  return errorText(error).includes("VAULT_NAME_CONFLICT");
}

/** The passphrase does not open the vault of the device being joined. */
export function isPassphraseMismatch(error: unknown): boolean {
  return errorText(error).includes("PASSPHRASE_MISMATCH");
}

/** A sync run holds the vault, so the command was refused; it may be tried again when the run ends. */
export function isSyncRunning(error: unknown): boolean {
  return errorText(error).includes("A sync is running");
}

/** The user closed a file dialog of the backend; only the whole text counts. */
export function isCancelled(error: unknown): boolean {
  return errorText(error) === "CANCELLED";
}
