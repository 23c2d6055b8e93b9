import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SyncActivity, SyncStatus } from "../api/commands/sync";
import { syncStatus } from "../testing/sync";
import { createSyncStore } from "./syncStore";

const answer = syncStatus;

const started: SyncActivity = { kind: "started", direction: "incoming", peer: "Laptop" };
const finished = (changed: boolean): SyncActivity => ({
  kind: "finished",
  direction: "incoming",
  results: [],
  changed,
  error: null,
  finishedAt: "2024-03-01T10:00:00Z",
});

function storeWith(syncStatus: () => Promise<SyncStatus>) {
  const handlers = new Map<string, (payload: unknown) => void>();
  const store = createSyncStore({
    syncStatus,
    listen: (event, handler) => {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
  });
  const emit = (activity: SyncActivity) => handlers.get("sync://activity")!(activity);
  return { store, emit };
}

describe("syncStore", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("reloads 400 ms after a run that changed notes, and a run starting meanwhile postpones it to its end", async () => {
    const { store, emit } = storeWith(async () => answer());
    await store.startSyncEvents();
    const reload = vi.fn(async () => {});
    store.onSyncReload(reload);
    emit(finished(true));
    await vi.advanceTimersByTimeAsync(399);
    emit(started);
    await vi.advanceTimersByTimeAsync(1000);
    expect(reload).not.toHaveBeenCalled();
    emit(finished(false));
    await vi.advanceTimersByTimeAsync(400);
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it("tries a failing reload 30 times, 1000 ms apart, then waits for the next run", async () => {
    const { store, emit } = storeWith(async () => answer());
    await store.startSyncEvents();
    const reload = vi.fn(async () => {
      throw new Error("A sync is running — it will finish in a moment");
    });
    store.onSyncReload(reload);
    vi.spyOn(console, "error").mockImplementation(() => {});
    emit(finished(true));
    await vi.advanceTimersByTimeAsync(400 + 29 * 1000);
    expect(reload).toHaveBeenCalledTimes(30);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(reload).toHaveBeenCalledTimes(30);
    emit(finished(false));
    await vi.advanceTimersByTimeAsync(400);
    expect(reload).toHaveBeenCalledTimes(31);
  });

  it("keeps a run that events report over a status answer that was on its way, and keeps the devices during a run", async () => {
    let resolve: (status: SyncStatus) => void = () => {};
    const { store, emit } = storeWith(() => new Promise((done) => (resolve = done)));
    const starting = store.startSyncEvents();
    emit(started);
    resolve(answer({ peers: [], reconciling: false }));
    await starting;
    expect([store.state.status.reconciling, store.state.status.activity]).toStrictEqual([true, started]);
    const peers = [{ id: "p", name: "Laptop", lastReconciled: null, address: null, pendingDeletions: 0, pendingChanges: 1 }];
    const refreshing = store.refreshSyncStatus();
    resolve(answer({ peers }));
    await refreshing;
    const during = store.refreshSyncStatus();
    resolve(answer({ reconciling: true, peers: [] }));
    await during;
    expect(store.state.status.peers).toStrictEqual(peers);
  });

  it("keeps the state and says why when the status cannot be read", async () => {
    const { store } = storeWith(async () => {
      throw new Error("command not found: sync_status");
    });
    await store.startSyncEvents();
    expect(store.state.error).toBe("command not found: sync_status");
    expect(store.state.status.peers).toStrictEqual([]);
  });

  it("counts a run and the reload after it as busy, and settles waiters once both have ended", async () => {
    const { store, emit } = storeWith(async () => answer());
    await store.startSyncEvents();
    store.onSyncReload(async () => {});
    emit(started);
    let settled = false;
    void store.whenSettled().then(() => (settled = true));
    emit(finished(true));
    await vi.advanceTimersByTimeAsync(399);
    expect([store.busy(), settled]).toStrictEqual([true, false]);
    await vi.advanceTimersByTimeAsync(1);
    expect([store.busy(), settled]).toStrictEqual([false, true]);
  });
});
