// The name a vault is shown by: its file name without the usual extensions.

const vaultExtension = /\.(vault|db|sqlite|sqlite3)$/i;

function comparable(path: string): string {
  return path.replaceAll("\\", "/").toLowerCase();
}

export function vaultDisplayName(path: string | null | undefined, defaultPath?: string | null): string {
  if (!path) return "No database";
  // Bracketed texts are labels, not paths.
  if (path.startsWith("[")) return path;
  if (defaultPath && comparable(path) === comparable(defaultPath)) return "Default";
  const lastSegment = path.replaceAll("\\", "/").split("/").pop() ?? "";
  return (lastSegment === "" ? path : lastSegment).replace(vaultExtension, "");
}
