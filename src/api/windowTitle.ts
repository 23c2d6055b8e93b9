// The title of the window the page runs in, as the window manager shows it.
import { invoke } from "./bridge";

export async function setWindowTitle(title: string): Promise<void> {
  await invoke("plugin:window|set_title", { value: title });
}
