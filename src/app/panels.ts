// The screens that open over or beside the notes: which are open, and their layers on the back
// stack. Panels of the first kind are layers only while the focused layout shows them; dialogs
// are layers in either layout.
import { reactive, ref, watch } from "vue";
import type { FocusedLayers } from "./focusedLayers";

export const focusedOnlyPanels = ["history", "appearance", "help", "calendar"] as const;
export const dialogPanels = [
  "tagManager",
  "templateManager",
  "settings",
  "deletedNotes",
  "maintenance",
  "sync",
  "pairing",
  "import",
] as const;

export type PanelName = (typeof focusedOnlyPanels)[number] | (typeof dialogPanels)[number];

export interface PanelHooks {
  /** Closing the pairing dialog with a back step also drops a join that waits for a passphrase. */
  cancelPendingJoin: () => void;
}

export function usePanels(nav: FocusedLayers, isFocused: () => boolean, hooks: PanelHooks) {
  const names: PanelName[] = [...focusedOnlyPanels, ...dialogPanels];
  const open = reactive(Object.fromEntries(names.map((name) => [name, false])) as Record<PanelName, boolean>);
  const layered = reactive(Object.fromEntries(names.map((name) => [name, false])) as Record<PanelName, boolean>);
  const noteScreen = ref(false);

  for (const name of focusedOnlyPanels) {
    // A layer only when it opened while the focused layout showed; it keeps it across a switch.
    watch(
      () => open[name],
      (now) => (layered[name] = now && isFocused()),
    );
  }
  for (const name of dialogPanels) {
    watch(
      () => open[name],
      (now) => (layered[name] = now),
    );
  }
  for (const name of names) {
    nav.track(
      () => layered[name],
      () => {
        open[name] = false;
        if (name === "pairing") hooks.cancelPendingJoin();
      },
    );
  }
  nav.track(
    () => noteScreen.value,
    () => (noteScreen.value = false),
  );

  return {
    open,
    noteScreen,
    /** A panel's own close button: in the focused layout a back step closes it through its layer. */
    close(name: PanelName): void {
      // The pairing dialog's own close never cancels a join, so it never goes through the layer.
      if (isFocused() && layered[name] && name !== "pairing") nav.back();
      else open[name] = false;
    },
    /** The note screen opens as a layer, in the focused layout only. */
    openNoteScreen(): void {
      if (isFocused()) noteScreen.value = true;
    },
  };
}

export type Panels = ReturnType<typeof usePanels>;
