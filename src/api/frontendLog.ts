// Sends the page's own failures to the application log.
import { backendApi } from "./backendApi";

/** Never fails: logging an error must not raise another. */
export function logToBackend(level: string, message: string): void {
  backendApi.logFrontend(level, message).catch(() => {});
}
