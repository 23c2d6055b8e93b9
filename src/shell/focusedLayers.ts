// The back stack: layers (the note screen, panels, dialogs, pop-ups) that a back step of the page
// history closes, newest first. Each open layer owns one history entry; steps that the stack takes
// itself are queued, so that each pop of the history is matched with the step that caused it.
import { getCurrentScope, onScopeDispose, watch } from "vue";

type Step = "close" | "quiet";

interface Layer {
  close: () => void;
}

interface DeferredOpen {
  layer: Layer;
  stillWanted: () => boolean;
}

/** The part of `window.history` the stack uses. */
export interface HistoryLike {
  pushState(state: unknown, unused: string): void;
  back(): void;
}

export interface FocusedLayers {
  /** Adds a layer that the next back step closes by running `close`. */
  open(close: () => void, stillWanted?: () => boolean): void;
  /** Steps back once, closing the newest layer. */
  back(): void;
  /**
   * Keeps a layer while `isOpen` holds; closing it elsewhere (or ending the scope that tracks it)
   * takes its history entry away quietly.
   */
  track(isOpen: () => boolean, close: () => void): void;
}

export function createFocusedLayers(
  history: HistoryLike = window.history,
  pops: EventTarget = window,
): FocusedLayers {
  const stack: Layer[] = [];
  const pending: Step[] = [];
  const deferred: DeferredOpen[] = [];

  function push(layer: Layer, stillWanted: () => boolean): void {
    if (pending.length > 0) {
      deferred.push({ layer, stillWanted });
      return;
    }
    stack.push(layer);
    history.pushState({ tslFocusedLayer: stack.length }, "");
  }

  function step(kind: Step): void {
    pending.push(kind);
    history.back();
  }

  pops.addEventListener("popstate", () => {
    // A pop nobody queued is a back step of the user's.
    const kind = pending.shift() ?? "close";
    if (kind === "close") stack.pop()?.close();
    if (pending.length > 0) return;
    for (const { layer, stillWanted } of deferred.splice(0)) {
      if (stillWanted()) push(layer, stillWanted);
    }
  });

  return {
    open: (close, stillWanted = () => true) => push({ close }, stillWanted),
    back: () => step("close"),
    track(isOpen, close) {
      let mine: Layer | null = null;
      const forget = () => {
        if (!mine) return;
        const index = stack.indexOf(mine);
        mine = null;
        // A layer still waiting to be opened has no history entry to take away.
        if (index < 0) return;
        stack.splice(index, 1);
        step("quiet");
      };
      watch(
        isOpen,
        (open) => {
          if (!open) return forget();
          if (mine) return;
          const layer: Layer = {
            close: () => {
              mine = null;
              close();
            },
          };
          mine = layer;
          push(layer, () => mine === layer);
        },
        { immediate: true },
      );
      if (getCurrentScope()) onScopeDispose(forget);
    },
  };
}
