import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installPopupKeys } from "../testing/popupKeys";
import { layerZIndex, registerLayer, type OutsideMode, type PopupLayer } from "./popupStack";

interface FakeLayer {
  name: string;
  outside?: OutsideMode;
  changed?: boolean;
  card?: boolean;
  escape?: boolean;
}

let releases: (() => void)[] = [];
const closed: string[] = [];

function open(...specs: FakeLayer[]): Record<string, { layer: PopupLayer; el: HTMLElement }> {
  const made: Record<string, { layer: PopupLayer; el: HTMLElement }> = {};
  for (const spec of specs) {
    const el = document.createElement("div");
    el.dataset.name = spec.name;
    document.body.append(el);
    const layer: PopupLayer = {
      el: () => el,
      inside: () => [],
      escape: () => spec.escape ?? true,
      outside: () => spec.outside ?? "close",
      changed: () => spec.changed ?? false,
      card: spec.card ?? false,
      close: (reason) => void closed.push(`${spec.name}:${reason}`),
    };
    releases.push(registerLayer(layer));
    made[spec.name] = { layer, el };
  }
  return made;
}

const escape = (target: EventTarget = document.body, init: KeyboardEventInit = {}) => {
  const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
};
const press = (target: EventTarget) => target.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));

// Escape reaches the stack as the window's keys dispatch it.
let removeKeys = () => {};
beforeEach(() => (removeKeys = installPopupKeys()));
afterEach(() => {
  removeKeys();
  for (const release of releases) release();
  releases = [];
  closed.length = 0;
  document.body.replaceChildren();
  vi.useRealTimers();
});

describe("Escape", () => {
  it("closes the topmost layer that is not a card, and consumes the key", () => {
    open({ name: "menu" }, { name: "card", card: true });
    const event = escape();
    expect(closed).toStrictEqual(["menu:escape"]);
    expect(event.defaultPrevented).toBe(true);
  });

  it("does nothing when the top layer refuses, nor while an input method composes", () => {
    open({ name: "menu" }, { name: "form", escape: false });
    expect(escape().defaultPrevented).toBe(false);
    open({ name: "top" });
    escape(document.body, { isComposing: true });
    const other = document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    expect([closed, other]).toStrictEqual([[], true]);
  });

  it("inside the rich editor waits for the editor's own handling, then closes a layer that is still open", () => {
    vi.useFakeTimers();
    const editor = document.body.appendChild(document.createElement("div"));
    editor.className = "ProseMirror";
    const paragraph = editor.appendChild(document.createElement("p"));
    const picker: FakeLayer = { name: "picker" };
    open({ name: "menu" }, picker);
    const event = escape(paragraph);
    expect([closed, event.defaultPrevented]).toStrictEqual([[], false]);
    vi.runAllTimers();
    expect(closed).toStrictEqual(["picker:escape"]);

    // Meanwhile the picker stopped accepting Escape, or its owner closed it: nothing more closes.
    closed.length = 0;
    escape(paragraph);
    picker.escape = false;
    vi.runAllTimers();
    picker.escape = true;
    escape(paragraph);
    releases.pop()!();
    vi.runAllTimers();
    expect(closed).toStrictEqual([]);
  });
});

describe("presses outside", () => {
  it("close every layer above the first that holds the target", () => {
    const { lower } = open({ name: "lower" }, { name: "middle" }, { name: "top" });
    press(lower!.el);
    expect(closed).toStrictEqual(["top:outside", "middle:outside"]);
  });

  it("count the anchor and the further elements as inside", () => {
    const anchor = document.body.appendChild(document.createElement("button"));
    const { menu } = open({ name: "menu" });
    menu!.layer.inside = () => [anchor];
    press(anchor);
    expect(closed).toStrictEqual([]);
  });

  it.each([
    { below: { name: "form", outside: "unchanged" as const, changed: true }, closes: ["menu:outside"] },
    { below: { name: "form", outside: "unchanged" as const, changed: false }, closes: ["menu:outside", "form:outside", "base:outside"] },
    { below: { name: "picker", outside: "ignore" as const }, closes: ["menu:outside"] },
    { below: { name: "card", card: true }, closes: ["menu:outside", "card:outside", "base:outside"] },
  ])("stop at a layer whose mode keeps it: $below.name $below.outside changed=$below.changed", ({ below, closes }) => {
    open({ name: "base" }, below, { name: "menu" });
    press(document.body);
    expect(closed).toStrictEqual(closes);
  });

  it("stack later layers above earlier ones", () => {
    const { a, b } = open({ name: "a" }, { name: "b" });
    expect([layerZIndex(a!.layer), layerZIndex(b!.layer)]).toStrictEqual([1, 2]);
    releases.shift()!();
    expect([layerZIndex(b!.layer), layerZIndex(a!.layer)]).toStrictEqual([1, 2]);
  });
});
