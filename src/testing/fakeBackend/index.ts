// A small backend in memory for tests of the page's flows: vault files (plain or sealed), the
// notes of each, their history, and the file dialogs answered from a queue, one file per feature.
// It follows the commands' contracts as the page relies on them, not the backend's code; only the
// bridge is faked, and every call is recorded.
import type { Note } from "../../api/commands/notes";
import { installFakeBridge } from "../fakeBridge";
import { blobCommands } from "./blobs";
import { dialogCommands } from "./dialogs";
import { historyCommands } from "./history";
import { noteCommands } from "./notes";
import { fakeContext, type FakeBackend, type FakeVault } from "./state";
import { defaultVaultPath, vaultCommands } from "./vaults";

export type { FakeBackend, FakeSnapshot } from "./state";
export { defaultVaultPath } from "./vaults";

function byOrder(a: Note, b: Note): number {
  return a.sort_order - b.sort_order || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

export function installFakeBackend(notes: Note[] = []): FakeBackend {
  const vaults = new Map<string, FakeVault>([[defaultVaultPath, { passphrase: null, notes: [...notes] }]]);
  const backend: FakeBackend = {
    calls: [],
    vaults,
    state: { current: defaultVaultPath, locked: false, openError: null, vaultOpen: true },
    dialogAnswers: [],
    superseded: null,
    failNext: new Map(),
    snapshots: [],
    deleted: [],
    blobs: new Map(),
    now: "2030-01-01T00:00:00Z",
    notes: () => [...(vaults.get(backend.state.current)?.notes ?? [])].sort(byOrder),
    names: () => backend.notes().map((n) => n.title),
  };
  const context = fakeContext(backend);
  const commands = {
    ...vaultCommands(context),
    ...noteCommands(context),
    ...historyCommands(context),
    ...dialogCommands(context),
    ...blobCommands(context),
  };

  const calls = installFakeBridge((name, args) => {
    const failure = backend.failNext.get(name);
    if (failure !== undefined) {
      backend.failNext.delete(name);
      throw new Error(failure);
    }
    const command = commands[name];
    if (command) return command(args ?? {});
    // What the shell answers for a command it does not know.
    if (!name.startsWith("plugin:") && name !== "log_frontend") throw new Error(`unknown command ${name}`);
    return null;
  });
  backend.calls = calls;
  return backend;
}
