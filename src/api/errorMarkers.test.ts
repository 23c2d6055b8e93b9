import { describe, expect, it } from "vitest";
import markersHeader from "../../backend/src/base/failure_markers.h?raw";
import markersSource from "./errorMarkers.ts?raw";
import { isCancelled, isEncryptedError, isPassphraseMismatch, isVaultNameConflict } from "./errorMarkers";

describe("error markers", () => {
  const cases: { error: unknown; encrypted: boolean; conflict: boolean; mismatch: boolean; cancelled: boolean }[] = [
    { error: new Error("Failed: ENCRYPTED"), encrypted: true, conflict: false, mismatch: false, cancelled: false },
    { error: "ENCRYPTED: Laptop", encrypted: true, conflict: false, mismatch: false, cancelled: false },
    { error: new Error("VAULT_NAME_CONFLICT"), encrypted: false, conflict: true, mismatch: false, cancelled: false },
    { error: "PASSPHRASE_MISMATCH", encrypted: false, conflict: false, mismatch: true, cancelled: false },
    { error: new Error("CANCELLED"), encrypted: false, conflict: false, mismatch: false, cancelled: true },
    { error: "CANCELLED", encrypted: false, conflict: false, mismatch: false, cancelled: true },
    { error: new Error("CANCELLED by user"), encrypted: false, conflict: false, mismatch: false, cancelled: false },
    { error: " CANCELLED", encrypted: false, conflict: false, mismatch: false, cancelled: false },
    { error: "encrypted", encrypted: false, conflict: false, mismatch: false, cancelled: false },
    // A plain object is read as its text, which holds no marker.
    { error: { message: "ENCRYPTED" }, encrypted: false, conflict: false, mismatch: false, cancelled: false },
    { error: null, encrypted: false, conflict: false, mismatch: false, cancelled: false },
  ];

  it("recognises each marker where its test says", () => {
    for (const c of cases) {
      const label = String(c.error instanceof Error ? `Error(${c.error.message})` : JSON.stringify(c.error));
      expect(isEncryptedError(c.error), label).toBe(c.encrypted);
      expect(isVaultNameConflict(c.error), label).toBe(c.conflict);
      expect(isPassphraseMismatch(c.error), label).toBe(c.mismatch);
      expect(isCancelled(c.error), label).toBe(c.cancelled);
    }
  });

  it("are the backend's own markers, each of them", () => {
    const backend = [...markersHeader.matchAll(/std::string_view k\w+Marker = "([A-Z_]+)";/g)].map((m) => m[1]);
    const page = [...markersSource.matchAll(/"([A-Z_]{4,})"/g)].map((m) => m[1]);
    expect(backend.length).toBeGreaterThan(0);
    expect([...page].sort()).toStrictEqual([...backend].sort());
  });
});
