// A stand-in for the shell's bridge: records every call and answers through the test's function.
import type { CommandArgs } from "../api/bridge";

export interface RecordedCall {
  name: string;
  args: CommandArgs | undefined;
}

export type FakeAnswer = (name: string, args: CommandArgs | undefined) => unknown;

export function installFakeBridge(answer: FakeAnswer = () => null): RecordedCall[] {
  const calls: RecordedCall[] = [];
  window.__tsl = {
    async invoke(name, args) {
      calls.push({ name, args });
      return answer(name, args);
    },
    listen: () => () => {},
    // The window of a test never closes; the real window's close is a test of its own.
    beforeClose: () => () => {},
  };
  return calls;
}
