// Failures that no caller caught end up as error toasts instead of vanishing.
import type { App } from "vue";
import { errorPlace } from "./errorPlace";
import { reportError } from "./toasts";

/** Installed once, before the root component mounts. */
export function installErrorHandlers(app: App): void {
  app.config.errorHandler = (error, _instance, info) => {
    reportError(errorPlace(info), error);
  };
  window.addEventListener("unhandledrejection", (event) => {
    reportError("Unexpected error", event.reason);
  });
  window.addEventListener("error", (event) => {
    // Events without an error object (a failed resource, a resize-observer notice) are noise.
    if (event.error != null) reportError("Unexpected error", event.error);
  });
}
