// Status keys (the payload of "!status[...]"). Any other payload is kept and shown as written.

/** The five keys, in their order. */
export const STATUS_KEYS = ["in-progress", "done", "cancelled", "failed", "deferred"] as const;
export type StatusKey = (typeof STATUS_KEYS)[number];

/** Whether a payload is one of the five keys (exact comparison). */
export function isStatusKey(payload: string): payload is StatusKey {
  return (STATUS_KEYS as readonly string[]).includes(payload);
}
