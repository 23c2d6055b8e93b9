// Which of the registered panels are open, and their layers on the back stack. A "focused" panel
// is a layer only while the focused layout shows it; an "always" one (the dialogs) in either
// layout. A panel that is not registered never opens.
import { reactive, ref, watch } from "vue";
import type { FocusedLayers } from "../shell/focusedLayers";
import type { PanelEntry, PanelId } from "./panelRegistry";

export interface PanelHooks {
  /** Closing the pairing dialog with a back step also drops a join that waits for a passphrase. */
  cancelPendingJoin: () => void;
}

export function usePanels(
  registry: readonly PanelEntry[],
  nav: FocusedLayers,
  isFocused: () => boolean,
  hooks: PanelHooks,
) {
  const open = reactive<Partial<Record<PanelId, boolean>>>({});
  const layered = reactive<Partial<Record<PanelId, boolean>>>({});
  const noteScreen = ref(false);
  const byId = new Map(registry.map((entry) => [entry.id, entry]));

  for (const entry of registry) {
    open[entry.id] = false;
    layered[entry.id] = false;
    // A focused-only layer keeps its layer across a layout switch, as it keeps its flag.
    watch(
      () => open[entry.id],
      (now) => (layered[entry.id] = Boolean(now) && (entry.layer === "always" || isFocused())),
    );
    nav.track(
      () => layered[entry.id] === true,
      () => {
        open[entry.id] = false;
        if (entry.cancelsJoinOnBack) hooks.cancelPendingJoin();
      },
    );
  }
  nav.track(
    () => noteScreen.value,
    () => (noteScreen.value = false),
  );

  return {
    noteScreen,
    isOpen: (id: PanelId) => open[id] === true,
    /** Opens a registered panel; nothing else opens. */
    show(id: PanelId): void {
      if (byId.has(id)) open[id] = true;
    },
    /** Closed from outside (a vault switch, the view switch): its layer goes quietly. */
    hide(id: PanelId): void {
      if (byId.has(id)) open[id] = false;
    },
    /** A panel's own close: in the focused layout a back step closes it through its layer. */
    close(id: PanelId): void {
      if (!byId.has(id)) return;
      // A close that cancels a join on its back step must not cancel it here: it skips the layer.
      if (isFocused() && layered[id] && !byId.get(id)!.cancelsJoinOnBack) nav.back();
      else open[id] = false;
    },
    /** The note screen opens as a layer, in the focused layout only. */
    openNoteScreen(): void {
      if (isFocused()) noteScreen.value = true;
    },
  };
}

export type Panels = ReturnType<typeof usePanels>;
