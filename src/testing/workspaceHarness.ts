// The application root's state and flows without its components, for tests of the handlers.
import { reactive } from "vue";
import { createNoteWorkspace, type WorkspaceHooks } from "../notes/noteWorkspace";
import { expandState } from "../settings/expandState";
import { settingsDefaults, type SettingsRecord } from "../settings/settingsDefaults";
import { createTreeActions } from "../tree/treeActions";
import { createNewVaultDialog, createPassphraseDialog } from "../vault/vaultDialogState";
import { createVaultFlows, createVaultState } from "../vault/vaultFlows";

/** `hooks` stand in for the shown editor; `readConflicts` for the search's conflict set. */
export function workspaceHarness(
  settingsFields: Partial<SettingsRecord> = {},
  hooks: Omit<WorkspaceHooks, "selected"> = {},
  readConflicts: () => Promise<void> = async () => {},
) {
  const settings = reactive({ ...settingsDefaults(), ...settingsFields }) as SettingsRecord;
  const expand = expandState(() => settings.expandNewByDefault);
  const workspace = createNoteWorkspace(expand, { selected: () => {}, ...hooks });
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
    readConflicts,
    closeVaultPanels: () => {},
  });
  const tree = createTreeActions(workspace, expand, settings);
  return { settings, expand, workspace, vault, passphrase, newVault, flows, tree };
}
