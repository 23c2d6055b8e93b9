// The system's file dialogs the vault flows open through the shell; each answers the chosen path,
// or null when the user closed the dialog.
import { invoke } from "../api/bridge";

const vaultFilters = Object.freeze([
  Object.freeze({ name: "Tessaline vault", extensions: Object.freeze(["vault"]) }),
  Object.freeze({ name: "All Files", extensions: Object.freeze(["*"]) }),
]);

async function showDialog(kind: "open" | "save", title: string, defaultPath?: string | null): Promise<string | null> {
  const options = Object.freeze({
    title,
    defaultPath: defaultPath ?? undefined,
    filters: vaultFilters,
    ...(kind === "open" && { multiple: false, directory: false }),
  });
  const answer = await invoke<unknown>(`plugin:dialog|${kind}`, { options });
  return typeof answer === "string" ? answer : null;
}

export const openVaultDialog = (path?: string | null) => showDialog("open", "Open Database File", path);
export const saveVaultAsDialog = (path?: string | null) => showDialog("save", "Save Database As", path);
export const chooseNewVaultFileDialog = (path?: string | null) =>
  showDialog("save", "Choose location for the new database file", path);
export const createVaultDialog = (name: string) => showDialog("save", "Create New Vault", `${name}.vault`);
