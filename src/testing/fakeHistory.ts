// A page history for tests: entries with states, and a pop event a task after each step back, as
// a browser sends it.
import type { HistoryLike } from "../shell/focusedLayers";

export class FakeHistory extends EventTarget implements HistoryLike {
  readonly states: unknown[] = [null];
  index = 0;

  pushState(state: unknown): void {
    this.states.splice(this.index + 1);
    this.states.push(state);
    this.index += 1;
  }

  back(): void {
    if (this.index === 0) return;
    this.index -= 1;
    setTimeout(() => this.dispatchEvent(new Event("popstate")), 0);
  }

  get length(): number {
    return this.index + 1;
  }
}

/** Lets pending pops and the watchers they wake run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}
