import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, type RecordedCall } from "../testing/fakeBridge";

// Toast ids count from the page's load, so each test takes a fresh copy of the module.
async function freshToasts() {
  vi.resetModules();
  return import("./toasts");
}

describe("toasts", () => {
  let calls: RecordedCall[];
  let consoleError: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    calls = installFakeBridge();
    consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("numbers toasts from 1 and keeps the 3 newest, dropping the oldest at once", async () => {
    const { toasts, showInfo, reportError } = await freshToasts();
    showInfo("Import", "first");
    reportError("Saving", new Error("second"));
    showInfo("Import", "third");
    expect(toasts.map((t) => t.id)).toStrictEqual([1, 2, 3]);
    showInfo("Import", "fourth");
    expect(toasts.map((t) => [t.id, t.message])).toStrictEqual([
      [2, "second"],
      [3, "third"],
      [4, "fourth"],
    ]);
  });

  it("keeps a toast 8 s, or 16 s for a notice with an action", async () => {
    const { toasts, showInfo, reportError } = await freshToasts();
    showInfo("Import", "done", { label: "Undo", run: () => {} });
    showInfo("Import", "plain notice");
    reportError("Saving", "failed");
    vi.advanceTimersByTime(7999);
    expect(toasts).toHaveLength(3);
    vi.advanceTimersByTime(1);
    expect(toasts.map((t) => t.message)).toStrictEqual(["done"]);
    vi.advanceTimersByTime(7999);
    expect(toasts).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(toasts).toHaveLength(0);
  });

  it("does not bring back a dismissed toast, and its timer leaves the others alone", async () => {
    const { toasts, showInfo, dismissToast } = await freshToasts();
    showInfo("A", "first");
    dismissToast(1);
    vi.advanceTimersByTime(5000);
    showInfo("B", "second");
    vi.advanceTimersByTime(3000);
    expect(toasts.map((t) => t.id)).toStrictEqual([2]);
    dismissToast(1);
    expect(toasts.map((t) => t.id)).toStrictEqual([2]);
  });

  it("shows, prints and logs a failure as its text", async () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    const cases: { error: unknown; text: string }[] = [
      { error: new Error("Note not found"), text: "Note not found" },
      { error: "Database is locked", text: "Database is locked" },
      { error: { code: 7, reason: "busy" }, text: '{"code":7,"reason":"busy"}' },
      { error: 42, text: "42" },
      { error: undefined, text: "undefined" },
      { error: cyclic, text: "[object Object]" },
    ];
    const { toasts, reportError, dismissToast } = await freshToasts();
    for (const c of cases) {
      calls.length = 0;
      consoleError.mockClear();
      reportError("Saving note", c.error);
      const toast = toasts[toasts.length - 1];
      expect(toast, c.text).toMatchObject({ context: "Saving note", message: c.text, kind: "error" });
      expect(consoleError).toHaveBeenCalledWith("[tessaline] Saving note:", c.error);
      expect(calls).toStrictEqual([{ name: "log_frontend", args: { level: "error", message: `Saving note: ${c.text}` } }]);
      dismissToast(toast!.id);
    }
  });

  it("does not log a notice", async () => {
    const { showInfo } = await freshToasts();
    showInfo("Sync", "3 notes received");
    expect(calls).toStrictEqual([]);
    expect(consoleError).not.toHaveBeenCalled();
  });

  it("still shows the toast when the log call fails", async () => {
    installFakeBridge(() => {
      throw new Error("Command log_frontend not found");
    });
    const { toasts, reportError } = await freshToasts();
    reportError("Saving", "failed");
    await vi.advanceTimersByTimeAsync(0);
    expect(toasts.map((t) => t.message)).toStrictEqual(["failed"]);
  });
});
