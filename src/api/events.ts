// The backend's events to the page, through the shell's bridge.

/** Calls the handler with each payload of the event until the answer is called. */
export function listenTo(event: string, handler: (payload: unknown) => void): () => void {
  return window.__tsl.listen(event, handler);
}
