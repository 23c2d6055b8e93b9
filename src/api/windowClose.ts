// What the page does before its window goes: the shell waits for these (within a few seconds)
// when the user closes the window.

/** Runs `write` before the window closes; the returned function stops that. */
export function beforeWindowCloses(write: () => Promise<void>): () => void {
  return window.__tsl.beforeClose(write);
}
