// The vault menu's commands other than the recent vaults, each an entry of the window's table.
export type VaultMenuCommand =
  | "open-database"
  | "save-database-as"
  | "new-vault"
  | "import-notes"
  | "export-notes"
  | "unlock-database"
  | "encrypt-database"
  | "decrypt-database";
