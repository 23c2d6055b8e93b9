import { describe, expect, it } from "vitest";
import { nextTick, ref } from "vue";
import { FakeHistory, settle } from "../testing/fakeHistory";
import { createFocusedLayers } from "./focusedLayers";
import { usePanels } from "./panels";

function setUp(layout: "focused" | "docked") {
  const history = new FakeHistory();
  const focused = ref(layout === "focused");
  let cancelledJoins = 0;
  const panels = usePanels(createFocusedLayers(history, history), () => focused.value, {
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
    await step(() => (panels.open.history = true));
    expect(history.length).toBe(3);
    await step(() => history.back());
    expect([panels.open.history, panels.noteScreen.value]).toStrictEqual([false, true]);
    await step(() => history.back());
    expect(panels.noteScreen.value).toBe(false);
  });

  it("closes settings with a back step in either layout", async () => {
    for (const layout of ["focused", "docked"] as const) {
      const { history, panels, step } = setUp(layout);
      await step(() => (panels.open.settings = true));
      await step(() => history.back());
      expect(panels.open.settings, layout).toBe(false);
    }
  });

  it("in the docked layout keeps the side panels off the back stack and closes them directly", async () => {
    const { history, panels, step } = setUp("docked");
    await step(() => panels.openNoteScreen());
    await step(() => (panels.open.history = true));
    expect([history.length, panels.noteScreen.value]).toStrictEqual([1, false]);
    await step(() => panels.close("history"));
    expect(panels.open.history).toBe(false);
  });

  it("in the focused layout closes a panel by its close button through a back step", async () => {
    const { history, panels, step } = setUp("focused");
    await step(() => (panels.open.help = true));
    await step(() => panels.close("help"));
    expect([panels.open.help, history.length]).toStrictEqual([false, 1]);
    // Closed from elsewhere (its flag cleared), its history entry goes quietly.
    await step(() => (panels.open.sync = true));
    await step(() => (panels.open.sync = false));
    expect(history.length).toBe(1);
  });

  it("keeps the flags and the layers that were opened focused across a layout switch", async () => {
    const { history, focused, panels, step } = setUp("focused");
    await step(() => (panels.open.history = true));
    focused.value = false;
    await step(() => (panels.open.help = true));
    expect([panels.open.history, panels.open.help, history.length]).toStrictEqual([true, true, 2]);
    await step(() => history.back());
    expect([panels.open.history, panels.open.help]).toStrictEqual([false, true]);
  });

  it("cancels a pending join when a back step closes pairing, not when its own button does", async () => {
    for (const layout of ["focused", "docked"] as const) {
      const { history, panels, step, cancelled } = setUp(layout);
      await step(() => (panels.open.pairing = true));
      await step(() => panels.close("pairing"));
      expect([panels.open.pairing, history.length, cancelled()], layout).toStrictEqual([false, 1, 0]);
      await step(() => (panels.open.pairing = true));
      await step(() => history.back());
      expect([panels.open.pairing, cancelled()], layout).toStrictEqual([false, 1]);
    }
  });
});
