// The requests the toolbar raises; the application root acts on each.

/** The vault menu's entries other than the recent vaults. */
export type VaultMenuEvent =
  | "open-database"
  | "save-database-as"
  | "new-vault"
  | "import-notes"
  | "export-notes"
  | "unlock-database"
  | "encrypt-database"
  | "decrypt-database";
