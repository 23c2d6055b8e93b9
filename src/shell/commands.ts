// The commands of the window: every toolbar button, menu item, shortcut and editor action is one
// entry, and whatever offers it (a button, a key, a menu row) runs it through the table. A command
// without a handler stands for a screen not built yet: it shows, disabled, and does nothing.
import { hasInjectionContext, inject, provide, type InjectionKey } from "vue";
import { t } from "../i18n/messages";

export interface Command {
  id: string;
  /** The message key of its label or tooltip. */
  labelKey: string;
  /** What it does; absent while what it opens is not built. */
  run?: (...args: never[]) => unknown;
  /** Whether it may run now (a locked vault, no open note …); always when absent. */
  enabled?: () => boolean;
}

export interface CommandTable {
  /** The command of that id; a name that no entry declares is a mistake of the caller. */
  get(id: string): Command;
  /** Whether what the command opens exists. */
  isBuilt(id: string): boolean;
  /** Built and allowed now. */
  isEnabled(id: string): boolean;
  /** Runs the command when it is enabled; answers whether it ran. */
  run(id: string, ...args: unknown[]): boolean;
}

export function createCommandTable(commands: readonly Command[]): CommandTable {
  const byId = new Map<string, Command>();
  for (const command of commands) {
    if (byId.has(command.id)) throw new Error(`command ${command.id} is declared twice`);
    byId.set(command.id, command);
  }
  const get = (id: string): Command => {
    const command = byId.get(id);
    if (!command) throw new Error(`no command ${id}`);
    return command;
  };
  const isBuilt = (id: string) => get(id).run !== undefined;
  const isEnabled = (id: string) => isBuilt(id) && (get(id).enabled?.() ?? true);
  return {
    get,
    isBuilt,
    isEnabled,
    run(id, ...args) {
      if (!isEnabled(id)) return false;
      (get(id).run as (...args: unknown[]) => unknown)(...args);
      return true;
    },
  };
}

export const commandsKey: InjectionKey<CommandTable> = Symbol("tsl-commands");

/** The root hands its table to every screen inside it. */
export function provideCommands(table: CommandTable): void {
  provide(commandsKey, table);
}

/** The window's command table, as the root provides it. */
export function useCommands(): CommandTable {
  const table = inject(commandsKey, null);
  if (!table) throw new Error("no command table is provided");
  return table;
}

/** The window's table where a component asks inside the root; null elsewhere. */
export function useWindowCommands(): CommandTable | null {
  return hasInjectionContext() ? inject(commandsKey, null) : null;
}

/** A command's tooltip: its label, or, while it is not built, the label saying so. */
export function commandTitle(table: CommandTable, id: string, label = t(table.get(id).labelKey)): string {
  return table.isBuilt(id) ? label : t("app.notBuiltYet", { label });
}
