import { describe, expect, it } from "vitest";
import { nextTick, ref } from "vue";
import { FakeHistory, settle } from "../testing/fakeHistory";
import { createFocusedLayers } from "../shell/focusedLayers";
import type { PanelEntry } from "./panelRegistry";
import { usePanels } from "./panels";

const component = async () => ({});
const side = { place: { docked: "side", focused: "overlay" }, layer: "focused", component, openedBy: [] } as const;
const dialog = { place: { docked: "top", focused: "top" }, layer: "always", component, openedBy: [] } as const;
// Panels of both kinds, as the registry will declare them.
const registry: PanelEntry[] = [
  { id: "history", ...side },
  { id: "help", ...side },
  { id: "settings", ...dialog },
  { id: "sync", ...dialog },
  { id: "pairing", ...dialog, cancelsJoinOnBack: true },
];

function setUp(layout: "focused" | "docked") {
  const history = new FakeHistory();
  const focused = ref(layout === "focused");
  let cancelledJoins = 0;
  const panels = usePanels(registry, createFocusedLayers(history, history), () => focused.value, {
    cancelPendingJoin: () => void cancelledJoins++,
  });
  const step = async (run: () => void) => {
    run();
    await nextTick();
    await settle();
  };
  return { history, focused, panels, step, cancelled: () => cancelledJoins };
}

describe("usePanels", () => {
  it("in the focused layout closes history, then the note screen, with two back steps", async () => {
    const { history, panels, step } = setUp("focused");
    await step(() => panels.openNoteScreen());
    await step(() => panels.show("history"));
    expect(history.length).toBe(3);
    await step(() => history.back());
    expect([panels.isOpen("history"), panels.noteScreen.value]).toStrictEqual([false, true]);
    await step(() => history.back());
    expect(panels.noteScreen.value).toBe(false);
  });

  it("closes settings with a back step in either layout", async () => {
    for (const layout of ["focused", "docked"] as const) {
      const { history, panels, step } = setUp(layout);
      await step(() => panels.show("settings"));
      await step(() => history.back());
      expect(panels.isOpen("settings"), layout).toBe(false);
    }
  });

  it("in the docked layout keeps the side panels off the back stack and closes them directly", async () => {
    const { history, panels, step } = setUp("docked");
    await step(() => panels.openNoteScreen());
    await step(() => panels.show("history"));
    expect([history.length, panels.noteScreen.value]).toStrictEqual([1, false]);
    await step(() => panels.close("history"));
    expect(panels.isOpen("history")).toBe(false);
  });

  it("in the focused layout closes a panel by its close button through a back step", async () => {
    const { history, panels, step } = setUp("focused");
    await step(() => panels.show("help"));
    await step(() => panels.close("help"));
    expect([panels.isOpen("help"), history.length]).toStrictEqual([false, 1]);
    // Closed from elsewhere (its flag cleared), its history entry goes quietly.
    await step(() => panels.show("sync"));
    await step(() => panels.hide("sync"));
    expect(history.length).toBe(1);
  });

  it("opens no panel that is not registered, so nothing shows empty", async () => {
    const { history, panels, step } = setUp("focused");
    await step(() => panels.show("calendar"));
    expect([panels.isOpen("calendar"), history.length]).toStrictEqual([false, 1]);
  });

  it("keeps the flags and the layers that were opened focused across a layout switch", async () => {
    const { history, focused, panels, step } = setUp("focused");
    await step(() => panels.show("history"));
    focused.value = false;
    await step(() => panels.show("help"));
    expect([panels.isOpen("history"), panels.isOpen("help"), history.length]).toStrictEqual([true, true, 2]);
    await step(() => history.back());
    expect([panels.isOpen("history"), panels.isOpen("help")]).toStrictEqual([false, true]);
  });

  it("cancels a pending join when a back step closes pairing, not when its own button does", async () => {
    for (const layout of ["focused", "docked"] as const) {
      const { history, panels, step, cancelled } = setUp(layout);
      await step(() => panels.show("pairing"));
      await step(() => panels.close("pairing"));
      expect([panels.isOpen("pairing"), history.length, cancelled()], layout).toStrictEqual([false, 1, 0]);
      await step(() => panels.show("pairing"));
      await step(() => history.back());
      expect([panels.isOpen("pairing"), cancelled()], layout).toStrictEqual([false, 1]);
    }
  });
});
