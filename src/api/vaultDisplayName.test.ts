import { describe, expect, it } from "vitest";
import { vaultDisplayName } from "./vaultDisplayName";

describe("vaultDisplayName", () => {
  const defaultPath = "C:\\Users\\ana\\AppData\\Roaming\\tessaline\\tessaline.vault";
  const cases: { path: string | null | undefined; defaultPath?: string; shown: string }[] = [
    { path: "C:\\Users\\ana\\Documents\\Work.VAULT", shown: "Work" },
    { path: "/home/ana/reports/report.sqlite3", shown: "report" },
    { path: "/home/ana/old.Sqlite", shown: "old" },
    { path: "/home/ana/notes.db", shown: "notes" },
    { path: "/home/ana/notes.txt", shown: "notes.txt" },
    { path: "/home/ana/archive.vault.bak", shown: "archive.vault.bak" },
    // Only the last extension goes.
    { path: "/home/ana/a.db.vault", shown: "a.db" },
    { path: "/home/ana/vaults/", shown: "/home/ana/vaults/" },
    { path: "C:\\data\\", shown: "C:\\data\\" },
    { path: "[imported copy]", shown: "[imported copy]" },
    { path: "[x]/y.vault", defaultPath: "[x]/y.vault", shown: "[x]/y.vault" },
    { path: "c:/users/ana/appdata/roaming/tessaline/TESSALINE.vault", defaultPath, shown: "Default" },
    { path: defaultPath, defaultPath, shown: "Default" },
    { path: "/elsewhere/tessaline.vault", defaultPath, shown: "tessaline" },
    { path: "", shown: "No database" },
    { path: null, shown: "No database" },
    { path: undefined, defaultPath, shown: "No database" },
  ];

  it("shows the name the rules give", () => {
    for (const c of cases) {
      expect(vaultDisplayName(c.path, c.defaultPath), String(c.path)).toBe(c.shown);
    }
  });
});
