import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { defineComponent, h, nextTick, ref } from "vue";
import { mount, type VueWrapper } from "@vue/test-utils";
import { createFocusedLayers } from "../shell/focusedLayers";
import { focusedNavKey } from "../shell/rootProvides";
import { FakeHistory, settle } from "../testing/fakeHistory";
import { installPopupKeys } from "../testing/popupKeys";
import AnchoredPopup from "./AnchoredPopup.vue";

let host: HTMLElement;
let wrapper: VueWrapper | null = null;
let removeKeys = () => {};

beforeEach(() => {
  host = document.body.appendChild(document.createElement("div"));
  host.id = "tsl-popups";
  removeKeys = installPopupKeys();
});
afterEach(() => {
  removeKeys();
  wrapper?.unmount();
  wrapper = null;
  document.body.replaceChildren();
});

// An owner that opens the pop-up over a button and closes it when it asks to be closed.
function mountOwner(props: Record<string, unknown>, provide: Record<string, unknown> = {}) {
  const visible = ref(true);
  const reasons: string[] = [];
  const Owner = defineComponent({
    setup() {
      const anchor = ref<HTMLElement | null>(null);
      return () => [
        h("button", { ref: anchor, class: "anchor" }, "open"),
        h(
          AnchoredPopup,
          {
            visible: visible.value,
            anchor: () => anchor.value,
            ...props,
            onClose: (reason: string) => {
              reasons.push(reason);
              visible.value = false;
            },
          },
          () => [h("input", { class: "field" }), h("button", { class: "choice" }, "pick")],
        ),
      ];
    },
  });
  wrapper = mount(Owner, { attachTo: document.body, global: { provide } });
  return { visible, reasons };
}

const popup = () => host.querySelector<HTMLElement>(".tsl-popup");
const pressOutside = () => document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));

describe("AnchoredPopup", () => {
  it("renders into the host with its kind's classes and shows once it is placed", async () => {
    mountOwner({ kind: "form", "data-test": "passed on" });
    const el = popup()!;
    expect([...el.classList]).toContain("tsl-popup--form");
    expect(el.dataset.test).toBe("passed on");
    await nextTick();
    await frame();
    expect(el.classList.contains("tsl-popup--placed")).toBe(true);
    expect(el.style.visibility).toBe("visible");
    // The test page has no layout, so where it goes says nothing; that it was placed does.
    expect(el.dataset.popupSide).toBeTruthy();
    expect(wrapper!.findComponent(AnchoredPopup).emitted("placed")).toHaveLength(1);
  });

  it("is placed again when a page scroll moves its anchor, but not when a list inside it scrolls", async () => {
    mountOwner({ kind: "menu" });
    await nextTick();
    await frame();
    const anchor = document.querySelector<HTMLElement>(".anchor")!;
    let measured = 0;
    const measure = anchor.getBoundingClientRect.bind(anchor);
    anchor.getBoundingClientRect = () => ((measured += 1), measure());
    // Placing measures the pop-up at its full height, which would throw the scrolled list to its top.
    popup()!.querySelector(".field")!.dispatchEvent(new Event("scroll"));
    popup()!.dispatchEvent(new Event("scroll"));
    await frame();
    expect(measured).toBe(0);
    document.dispatchEvent(new Event("scroll"));
    await frame();
    expect(measured).toBe(1);
  });

  it("keeps a form open on a press outside once the user has typed in it", async () => {
    const { visible, reasons } = mountOwner({ kind: "form" });
    popup()!.querySelector("input")!.dispatchEvent(new Event("input", { bubbles: true }));
    pressOutside();
    expect([visible.value, reasons]).toStrictEqual([true, []]);
  });

  it("closes an untouched form on a press outside, but not on a press on its anchor", async () => {
    const { visible, reasons } = mountOwner({ kind: "form" });
    document.querySelector(".anchor")!.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    expect(reasons).toStrictEqual([]);
    pressOutside();
    await nextTick();
    expect([visible.value, reasons, popup()]).toStrictEqual([false, ["outside"], null]);
  });

  it("counts a press of a button inside as a change, and clears the mark when it opens again", async () => {
    const { visible, reasons } = mountOwner({ kind: "form" });
    popup()!.querySelector<HTMLButtonElement>(".choice")!.click();
    pressOutside();
    expect(reasons).toStrictEqual([]);
    visible.value = false;
    await nextTick();
    visible.value = true;
    await nextTick();
    pressOutside();
    expect(reasons).toStrictEqual(["outside"]);
  });

  it("closes on Escape and gives the focus back to what had it", async () => {
    const before = document.body.appendChild(document.createElement("button"));
    before.focus();
    const { reasons } = mountOwner({});
    await nextTick();
    popup()!.querySelector("input")!.focus();
    document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    // The input has gone with the pop-up, so the focus fell to the page.
    await nextTick();
    await nextTick();
    expect([reasons, document.activeElement]).toStrictEqual([["escape"], before]);
  });

  it("is a layer of the back stack, except for cards and nested pop-ups", async () => {
    const history = new FakeHistory();
    const nav = createFocusedLayers(history, history);
    const menu = mountOwner({}, { [focusedNavKey]: nav });
    await nextTick();
    expect(history.length).toBe(2);
    history.back();
    await settle();
    expect(menu.reasons).toStrictEqual(["back"]);
    wrapper!.unmount();
    for (const props of [{ kind: "card" }, { nested: true }, { back: false }]) {
      mountOwner(props, { [focusedNavKey]: nav });
      await nextTick();
      expect(history.length, JSON.stringify(props)).toBe(1);
      wrapper!.unmount();
    }
    wrapper = null;
  });

  it("renders inline in its owner, unregistered and unplaced", async () => {
    const { reasons } = mountOwner({ inline: true });
    await nextTick();
    const inline = document.querySelector(".tsl-popup--inline");
    expect([inline?.parentElement === host, popup()]).toStrictEqual([false, null]);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    pressOutside();
    expect(reasons).toStrictEqual([]);
  });
});
