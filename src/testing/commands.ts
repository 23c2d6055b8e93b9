// The window's command table for tests of the screens without the root: the same commands, built
// as the root builds them with no panel registered (or with `built` added), each run recorded.
import { rootCommands, type RootActions } from "../app/commandTable";
import { createCommandTable, type CommandTable } from "../shell/commands";

export interface RecordingCommands {
  table: CommandTable;
  /** Each command that ran, with its arguments, in order. */
  ran: [id: string, args: unknown[]][];
}

export function recordingCommands(
  options: { built?: readonly string[]; locked?: boolean; root?: Partial<RootActions> } = {},
): RecordingCommands {
  const ran: RecordingCommands["ran"] = [];
  const given = { registry: [], vault: { locked: options.locked ?? false }, historyBusy: () => false, ...options.root };
  // Every other member of the root is a handler that does nothing: the table records the run.
  const root = new Proxy(given, { get: (target, key) => (key in target ? target[key as keyof typeof target] : () => {}) });
  const commands = rootCommands(root as unknown as RootActions).map((command) => {
    const built = command.run !== undefined || options.built?.includes(command.id);
    return {
      ...command,
      run: built ? (...args: unknown[]) => void ran.push([command.id, args]) : undefined,
    };
  });
  return { table: createCommandTable(commands), ran };
}
