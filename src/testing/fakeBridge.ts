// A stand-in for the shell's bridge: records every call and answers through the test's function.
import type { CommandArgs } from "../api/bridge";

export interface RecordedCall {
  name: string;
  args: CommandArgs | undefined;
}

export type FakeAnswer = (name: string, args: CommandArgs | undefined) => unknown;

/** The handlers the page has asked to run before the window closes. */
export const beforeCloseHandlers = new Set<() => unknown>();

/** What the shell does when the user closes the window: runs every handler and waits for them. */
export async function closeWindow(): Promise<void> {
  await Promise.allSettled([...beforeCloseHandlers].map(async (handler) => handler()));
}

export function installFakeBridge(answer: FakeAnswer = () => null): RecordedCall[] {
  const calls: RecordedCall[] = [];
  beforeCloseHandlers.clear();
  window.__tsl = {
    async invoke(name, args) {
      calls.push({ name, args });
      return answer(name, args);
    },
    listen: () => () => {},
    beforeClose(handler) {
      beforeCloseHandlers.add(handler);
      return () => void beforeCloseHandlers.delete(handler);
    },
  };
  return calls;
}
