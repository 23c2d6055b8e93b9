// Waits in a unit test for a condition to hold. The limit is generous on purpose: a chunk's first
// load or a module's first transform takes seconds on a busy machine, and a wait that gives up
// after Vitest's default second fails tests that are not slow. A condition that never holds still
// fails, once the limit is reached.
import { vi } from "vitest";

const patience = { timeout: 20_000, interval: 20 };

/** Retries `check` (which throws, as `expect` does, while the condition does not hold) until it passes. */
export function eventually<T>(check: () => T | Promise<T>): Promise<T> {
  return vi.waitFor(check, patience);
}

/** Waits until `condition` answers a truthy value, and answers it. */
export function eventuallyTruthy<T>(condition: () => T | Promise<T>): Promise<T> {
  return vi.waitUntil(condition, patience);
}
