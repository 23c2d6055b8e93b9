// The page's one road to the backend: the object the shell's user script defines before any
// script of ours runs. Every other module calls the backend through `invoke` below.

export type CommandArgs = Record<string, unknown>;

export interface TslBridge {
  /** Answers the command's JSON; rejects with an Error whose message is the backend's exact text. */
  invoke(name: string, args?: CommandArgs): Promise<unknown>;
  /** Calls the handler with each payload of the event until the returned function is called. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __tsl: TslBridge;
  }
}

// Undefined members are left out rather than sent, so that the backend applies its own default.
function definedMembers(args: CommandArgs): CommandArgs {
  const sent: CommandArgs = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) sent[key] = value;
  }
  return sent;
}

/** Calls a backend command (or a "plugin:" call of the shell); the answer's type is the caller's word. */
export async function invoke<T>(name: string, args: CommandArgs = {}): Promise<T> {
  return (await window.__tsl.invoke(name, definedMembers(args))) as T;
}
