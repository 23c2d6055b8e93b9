// The one record of the sync state: fed by `sync_status` and the backend's two sync events, and
// the reload of the window's data after a run that changed notes.
import { readonly, shallowReactive } from "vue";
import { backendApi } from "../api/backendApi";
import type { SyncActivity, SyncStatus } from "../api/commands/sync";
import { errorText } from "../api/errorMarkers";
import { listenTo } from "../api/events";

const reloadDelayMs = 400;
const retryMs = 1000;
const maxRetries = 30;

export interface SyncState {
  status: SyncStatus;
  /** The last refresh's failure text, empty when none. */
  error: string;
}

type ReloadCallback = () => Promise<void>;

export interface SyncStoreDeps {
  syncStatus: () => Promise<SyncStatus>;
  listen: (event: string, handler: (payload: unknown) => void) => () => void;
}

function emptyStatus(): SyncStatus {
  return {
    listeningPort: null,
    deviceId: null,
    peers: [],
    reconciling: false,
    activity: null,
    lastRun: null,
    localAddress: null,
    addressQrSvg: null,
  };
}

export function createSyncStore(deps: SyncStoreDeps) {
  const state = shallowReactive<SyncState>({ status: emptyStatus(), error: "" });
  const reloads = new Set<ReloadCallback>();
  const settledCallbacks = new Set<() => void>();
  let reloading = false;
  let events = 0;
  let started: Promise<void> | null = null;
  let reloadPending = false;
  let reloadTimer: ReturnType<typeof setTimeout> | null = null;
  let retries = 0;

  const setStatus = (changes: Partial<SyncStatus>) => (state.status = { ...state.status, ...changes });
  const running = () => state.status.reconciling || state.status.activity !== null;

  async function refreshSyncStatus(): Promise<void> {
    const eventsBefore = events;
    let answer: SyncStatus;
    try {
      answer = await deps.syncStatus();
    } catch (error) {
      state.error = errorText(error);
      return;
    }
    const current = state.status;
    const merged = { ...answer };
    // Events that came while the answer was on its way are newer than it.
    if (events !== eventsBefore) {
      Object.assign(merged, {
        activity: current.activity,
        reconciling: current.reconciling,
        lastRun: current.lastRun,
        listeningPort: current.listeningPort,
      });
    }
    // While a run holds the vault the backend cannot list the devices.
    if (answer.reconciling && answer.peers.length === 0) merged.peers = current.peers;
    if (answer.lastRun === null) merged.lastRun = current.lastRun;
    state.status = merged;
    state.error = "";
  }

  function cancelReload(): void {
    if (reloadTimer !== null) clearTimeout(reloadTimer);
    reloadTimer = null;
  }

  function scheduleReload(ms: number): void {
    cancelReload();
    reloadTimer = setTimeout(() => void runReload(), ms);
  }

  /** A run, or the reload after one, is under way or scheduled: the vault's text may change. */
  const busy = () => running() || reloadTimer !== null || reloading;

  function settled(): void {
    if (busy()) return;
    for (const callback of [...settledCallbacks]) callback();
  }

  async function runReload(): Promise<void> {
    reloadTimer = null;
    if (!reloadPending || running()) return;
    reloadPending = false;
    reloading = true;
    try {
      for (const reload of [...reloads]) await reload();
      retries = 0;
    } catch (error) {
      console.error("[tessaline] Reload after sync failed:", error);
      reloadPending = true;
      retries += 1;
      if (retries < maxRetries) scheduleReload(retryMs);
      else retries = 0;
    } finally {
      reloading = false;
    }
    settled();
  }

  function onActivity(activity: SyncActivity): void {
    events += 1;
    switch (activity.kind) {
      case "listening":
        setStatus({ listeningPort: activity.port });
        void refreshSyncStatus();
        return;
      case "started":
      case "progress":
        setStatus({ activity, reconciling: true });
        cancelReload();
        return;
      case "finished":
        setStatus({ activity: null, reconciling: false, lastRun: activity });
        void refreshSyncStatus();
        if (activity.changed) reloadPending = true;
        if (reloadPending) scheduleReload(reloadDelayMs);
        settled();
    }
  }

  return {
    state: readonly(state),
    refreshSyncStatus,
    /** Once per page; later calls answer the first call's promise. */
    startSyncEvents(): Promise<void> {
      started ??= (async () => {
        deps.listen("sync://activity", (payload) => onActivity(payload as SyncActivity));
        deps.listen("sync://paired", () => {
          events += 1;
          void refreshSyncStatus();
        });
        await refreshSyncStatus();
      })();
      return started;
    },
    /** Whether a run or the reload after it is under way: a save now could write over its notes. */
    busy,
    /** Resolves once no run or reload is under way; a second later when none is known to be. */
    whenSettled(): Promise<void> {
      return new Promise((resolve) => {
        if (!busy()) return void setTimeout(resolve, retryMs);
        const done = () => {
          settledCallbacks.delete(done);
          resolve();
        };
        settledCallbacks.add(done);
      });
    },
    /** Adds a callback run when a run, and the reload after it, have ended; the answer removes it. */
    onSyncSettled(callback: () => void): () => void {
      settledCallbacks.add(callback);
      return () => settledCallbacks.delete(callback);
    },
    /** Adds a callback run after a run that changed notes; the answer removes it. */
    onSyncReload(reload: ReloadCallback): () => void {
      reloads.add(reload);
      return () => reloads.delete(reload);
    },
  };
}

export type SyncStore = ReturnType<typeof createSyncStore>;

export const syncStore = createSyncStore({ syncStatus: () => backendApi.syncStatus(), listen: listenTo });
