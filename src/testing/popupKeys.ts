// Escape as the window binds it, for tests of pop-ups without the application root.
import { windowShortcuts } from "../app/shortcuts";
import { closeTopOnEscape } from "../popups/popupStack";
import { createCommandTable } from "../shell/commands";
import { installShortcuts } from "../shell/shortcuts";

/** Installs the window's Escape; the answer takes it away. */
export function installPopupKeys(): () => void {
  const table = createCommandTable([{ id: "close-popup", labelKey: "app.commands.closePopup", run: closeTopOnEscape }]);
  return installShortcuts(
    table,
    windowShortcuts.filter((shortcut) => shortcut.command === "close-popup"),
  );
}
