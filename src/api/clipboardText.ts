// Plain text on the system clipboard through the shell. Images never go this way; secrets go
// through the backend's own clipboard command, which keeps them out of clipboard history.
import { invoke } from "./bridge";

export async function writeClipboardText(text: string): Promise<void> {
  await invoke("plugin:clipboard-manager|write_text", { text });
}

export function readClipboardText(): Promise<string> {
  return invoke<string>("plugin:clipboard-manager|read_text");
}
