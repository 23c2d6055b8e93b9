import { describe, expect, it } from "vitest";
import { nextTick, ref } from "vue";
import { FakeHistory, settle } from "../testing/fakeHistory";
import { createFocusedLayers } from "./focusedLayers";

function setUp() {
  const history = new FakeHistory();
  const nav = createFocusedLayers(history, history);
  const closed: string[] = [];
  const closer = (name: string) => () => void closed.push(name);
  return { history, nav, closed, closer };
}

describe("createFocusedLayers", () => {
  it("gives each layer a history entry with its depth and closes the newest on each back step", async () => {
    const { history, nav, closed, closer } = setUp();
    nav.open(closer("note screen"));
    nav.open(closer("history"));
    expect(history.states).toStrictEqual([null, { tslFocusedLayer: 1 }, { tslFocusedLayer: 2 }]);
    nav.back();
    await settle();
    expect(closed).toStrictEqual(["history"]);
    // A back step the user takes (the web view's own) closes the next one.
    history.back();
    await settle();
    expect(closed).toStrictEqual(["history", "note screen"]);
    expect(history.length).toBe(1);
  });

  it("does nothing on a back step with no layer open", async () => {
    const { history, closed } = setUp();
    history.pushState({ other: true });
    history.back();
    await settle();
    expect(closed).toStrictEqual([]);
  });

  it("defers an open that comes while back steps are pending, and drops it when no longer wanted", async () => {
    const { history, nav, closed, closer } = setUp();
    nav.open(closer("a"));
    nav.open(closer("b"));
    nav.back();
    nav.back();
    nav.open(closer("c"));
    let wanted = true;
    nav.open(closer("d"), () => wanted);
    wanted = false;
    // Nothing is pushed while the two steps are on their way.
    expect(history.states.length).toBe(3);
    await settle();
    expect(closed).toStrictEqual(["b", "a"]);
    expect(history.states).toStrictEqual([null, { tslFocusedLayer: 1 }]);
    history.back();
    await settle();
    expect(closed).toStrictEqual(["b", "a", "c"]);
  });

  it("tracks a state: opening pushes a layer, a back step clears the state, closing elsewhere steps back quietly", async () => {
    const { history, nav, closed, closer } = setUp();
    const settings = ref(false);
    const sync = ref(false);
    nav.open(closer("note screen"));
    nav.track(() => settings.value, () => void ((settings.value = false), closed.push("settings")));
    nav.track(() => sync.value, () => void ((sync.value = false), closed.push("sync")));
    settings.value = true;
    await nextTick();
    sync.value = true;
    await nextTick();
    expect(history.length).toBe(4);

    // Settings is closed by its own means while sync lies above it: its entry goes, nothing closes.
    settings.value = false;
    await nextTick();
    await settle();
    expect(closed).toStrictEqual([]);
    expect(history.length).toBe(3);

    history.back();
    await settle();
    expect([closed, sync.value]).toStrictEqual([["sync"], false]);
    history.back();
    await settle();
    expect(closed).toStrictEqual(["sync", "note screen"]);
  });

  it("drops a tracked open still waiting behind back steps when the state closes first", async () => {
    const { history, nav, closed, closer } = setUp();
    const panel = ref(false);
    nav.open(closer("a"));
    nav.track(() => panel.value, () => (panel.value = false));
    nav.back();
    panel.value = true;
    await nextTick();
    panel.value = false;
    await nextTick();
    await settle();
    expect(closed).toStrictEqual(["a"]);
    expect(history.length).toBe(1);
  });
});
