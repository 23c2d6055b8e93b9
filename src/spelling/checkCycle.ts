// When an editor checks its text: 300 ms after the last change, and at once when asked (a new
// status, the switch). An answer for a text that changed since is dropped and the check repeated;
// one that comes after the editor went away is dropped; a failed check leaves the marks alone.
export const checkQuiet = 300;

export interface CheckCycleHooks<Snapshot, Answer> {
  /** Spell checking is on and supported. */
  enabled(): boolean;
  /** What is checked now (the document); compared by identity with what the answer was for. */
  snapshot(): Snapshot;
  check(snapshot: Snapshot): Promise<Answer>;
  apply(answer: Answer): void;
  /** Spell checking went off: the marks go. */
  clear(): void;
}

export function checkCycle<Snapshot, Answer>(hooks: CheckCycleHooks<Snapshot, Answer>) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;

  const run = () => {
    timer = null;
    if (stopped) return;
    if (!hooks.enabled()) {
      hooks.clear();
      return;
    }
    const asked = hooks.snapshot();
    hooks.check(asked).then(
      (answer) => {
        if (stopped) return;
        if (hooks.snapshot() !== asked) schedule();
        else hooks.apply(answer);
      },
      () => {},
    );
  };

  function schedule(): void {
    if (stopped) return;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(run, checkQuiet);
  }

  return {
    schedule,
    stop(): void {
      stopped = true;
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
