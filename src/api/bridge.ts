// The page's one road to the backend: the object the shell's user script defines before any
// script of ours runs. Every other module calls the backend through `invoke` below.

export type CommandArgs = Record<string, unknown>;

export interface TslBridge {
  /** Answers the command's JSON; rejects with an Error whose message is the backend's exact text. */
  invoke(name: string, args?: CommandArgs): Promise<unknown>;
  /** Calls the handler with each payload of the event until the returned function is called. */
  listen(event: string, handler: (payload: unknown) => void): () => void;
  /** Runs the handler, and waits for it, before the window closes; the returned function stops that. */
  beforeClose(handler: () => unknown): () => void;
}

declare global {
  interface Window {
    __tsl: TslBridge;
  }
}

// A lone UTF-16 surrogate (a text cut inside an emoji) as U+FFFD: the backend reads only
// well-formed text and would refuse the whole call.
function wellFormedText(text: string): string {
  let out = "";
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0xd800 || unit > 0xdfff) continue;
    const next = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
    if (unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
      i++;
      continue;
    }
    out += text.slice(start, i) + "\uFFFD";
    start = i + 1;
  }
  return start === 0 ? text : out + text.slice(start);
}

function wellFormed(value: unknown): unknown {
  if (typeof value === "string") return wellFormedText(value);
  if (Array.isArray(value)) return value.map(wellFormed);
  if (value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype) {
    const out: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(value)) out[key] = wellFormed(member);
    return out;
  }
  return value;
}

// Undefined members are left out rather than sent, so that the backend applies its own default;
// every text goes as well-formed Unicode.
function definedMembers(args: CommandArgs): CommandArgs {
  const sent: CommandArgs = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) sent[key] = wellFormed(value);
  }
  return sent;
}

/** Calls a backend command (or a "plugin:" call of the shell); the answer's type is the caller's word. */
export async function invoke<T>(name: string, args: CommandArgs = {}): Promise<T> {
  return (await window.__tsl.invoke(name, definedMembers(args))) as T;
}
