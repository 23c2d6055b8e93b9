// Telling the user that the rich view refused a note: the console line, the error toast (which
// also reaches the backend log) and the texts of the lock banner.
import { reportError } from "../../api/toasts";
import { t } from "../../i18n/messages";

export function announceIntegrityLock(missing: readonly string[]): void {
  console.error("[tessaline] Rich view did not load this note completely. Missing words:", missing);
  reportError(t("editorIntegrity.title"), t("editorIntegrity.body", { n: missing.length }, missing.length));
}
