// The page and window titles follow the open vault's display name.
import { watch } from "vue";
import { setWindowTitle } from "../api/windowTitle";

export function windowTitleFor(vaultName: string): string {
  return `${vaultName} — Tessaline`;
}

/** Until the name is first known (null), the page shell's own title stays. */
export function keepWindowTitle(vaultName: () => string | null): void {
  watch(vaultName, (name) => {
    if (name === null) return;
    const title = windowTitleFor(name);
    document.title = title;
    // The title is a courtesy; a window that cannot take it is no failure worth showing.
    setWindowTitle(title).catch(() => {});
  });
}
