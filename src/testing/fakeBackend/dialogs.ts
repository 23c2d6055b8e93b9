// The shell's file dialogs, answered from the queue the test fills.
import type { FakeCommands, FakeContext } from "./state";

export function dialogCommands({ backend }: FakeContext): FakeCommands {
  return {
    "plugin:dialog|open": () => backend.dialogAnswers.shift() ?? null,
    "plugin:dialog|save": () => backend.dialogAnswers.shift() ?? null,
  };
}
