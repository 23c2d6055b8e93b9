// The application root's state and flows without its components, for tests of the handlers.
import { reactive } from "vue";
import { createNoteWorkspace } from "../notes/noteWorkspace";
import { expandState } from "../settings/expandState";
import { settingsDefaults, type SettingsRecord } from "../settings/settingsDefaults";
import { createTreeActions } from "../tree/treeActions";
import { createNewVaultDialog, createPassphraseDialog } from "../vault/vaultDialogState";
import { createVaultFlows, createVaultState } from "../vault/vaultFlows";

export function workspaceHarness(settingsFields: Partial<SettingsRecord> = {}) {
  const settings = reactive({ ...settingsDefaults(), ...settingsFields }) as SettingsRecord;
  const expand = expandState(() => settings.expandNewByDefault);
  const workspace = createNoteWorkspace(expand, { selected: () => {} });
  const vault = createVaultState();
  const passphrase = createPassphraseDialog();
  const newVault = createNewVaultDialog();
  const flows = createVaultFlows({
    vault,
    workspace,
    settings,
    passphrase,
    newVault,
    sync: { refreshSyncStatus: async () => {}, startSyncEvents: async () => {}, onSyncReload: () => () => {} },
    closeVaultPanels: () => {},
  });
  const tree = createTreeActions(workspace, expand, settings);
  return { settings, expand, workspace, vault, passphrase, newVault, flows, tree };
}
