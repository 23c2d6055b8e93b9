// One request in flight per editor for the chips that read the same list: a chip that asks while
// an answer is on its way gets that answer; the next ask after it arrived fetches afresh. A failure
// reaches the page's handler of unexpected errors once, not once per waiting chip.

/** A fetch shared by whoever asks while it runs. Callers ignore its failure: it is reported here. */
export function sharedLookup<T>(fetch: () => Promise<T>): () => Promise<T> {
  let inFlight: Promise<T> | null = null;
  return () => {
    if (inFlight) return inFlight;
    const request = fetch();
    inFlight = request;
    request.then(
      () => (inFlight = null),
      (error: unknown) => {
        inFlight = null;
        // Rethrown unhandled: the page's handler of unexpected errors shows it.
        throw error;
      },
    );
    return request;
  };
}
