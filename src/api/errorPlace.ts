// Where a component's error happened, as the toast's heading. The framework's production build
// passes only a link to its error reference that ends in a code ("…/error-reference/#runtime-1");
// the code is read back into the words its development build gives, so no heading is a link.

const places: Record<string, string> = {
  sp: "serverPrefetch hook",
  bc: "beforeCreate hook",
  c: "created hook",
  bm: "beforeMount hook",
  m: "mounted hook",
  bu: "beforeUpdate hook",
  u: "updated",
  bum: "beforeUnmount hook",
  um: "unmounted hook",
  a: "activated hook",
  da: "deactivated hook",
  ec: "errorCaptured hook",
  rtc: "renderTracked hook",
  rtg: "renderTriggered hook",
  0: "setup function",
  1: "render function",
  2: "watcher getter",
  3: "watcher callback",
  4: "watcher cleanup function",
  5: "native event handler",
  6: "component event handler",
  7: "vnode hook",
  8: "directive hook",
  9: "transition hook",
  10: "app errorHandler",
  11: "app warnHandler",
  12: "ref function",
  13: "async component loader",
  14: "scheduler flush",
  15: "component update",
  16: "app unmount cleanup function",
};

const fallback = "Application error";

/** The framework's description of where an error happened, or "Application error" without one. */
export function errorPlace(info: string): string {
  const code = /\/error-reference\/#runtime-(\w+)$/.exec(info)?.[1];
  if (code !== undefined) return Object.hasOwn(places, code) ? places[code]! : fallback;
  return /^\w+:\/\//.test(info) ? fallback : info || fallback;
}
