import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { defineComponent, h, nextTick } from "vue";
import { mount } from "@vue/test-utils";
import { applyUiZoom } from "../settings/uiZoom";
import { setViewport } from "../testing/viewport";
import { historyPanel, notesPanel } from "./panelWidths";
import { clampWidth, storedWidth, useResizablePanel, type ResizablePanelOptions } from "./resizablePanel";

function mountPanel(options: ResizablePanelOptions) {
  let panel!: ReturnType<typeof useResizablePanel>;
  const wrapper = mount(
    defineComponent({
      setup() {
        panel = useResizablePanel(options);
        return () => h("div");
      },
    }),
  );
  return { panel, wrapper };
}

const mouse = (type: string, clientX: number) => new MouseEvent(type, { clientX, bubbles: true });

describe("useResizablePanel", () => {
  beforeEach(() => {
    localStorage.clear();
    setViewport(1000, 700);
  });
  afterEach(() => applyUiZoom(100));

  it("starts at the default when nothing usable is stored", () => {
    for (const stored of [null, "", "wide", "0"]) {
      expect(storedWidth(stored, 220)).toBe(220);
    }
    expect(storedWidth("300", 220)).toBe(300);
    localStorage.setItem(notesPanel.storageKey, "0");
    expect(mountPanel(notesPanel).panel.width.value).toBe(220);
    localStorage.setItem(notesPanel.storageKey, "9999");
    expect(mountPanel(notesPanel).panel.width.value).toBe(520);
  });

  it("holds widths within the bounds, the window share divided by the zoom", () => {
    const cases: [width: number, zoom: number, expected: number][] = [
      [100, 1, 320], // below min
      [850, 1, 700], // 70 % of the 1000 px window
      [850, 1.25, 560], // 700 / 1.25
      [650, 2.5, 320], // the share (280) is below min: min wins
    ];
    for (const [width, zoom, expected] of cases) {
      expect(clampWidth(width, historyPanel, zoom), `${width} at ${zoom}`).toBe(expected);
    }
  });

  it("follows the drag divided by the zoom and stores the width only on release", async () => {
    applyUiZoom(125);
    const { panel, wrapper } = mountPanel(notesPanel);
    panel.startResize(mouse("mousedown", 300));
    expect(document.body.style.cursor).toBe("col-resize");
    document.dispatchEvent(mouse("mousemove", 400));
    expect(panel.width.value).toBe(300);
    expect(localStorage.getItem(notesPanel.storageKey)).toBeNull();
    document.dispatchEvent(mouse("mouseup", 400));
    expect(localStorage.getItem(notesPanel.storageKey)).toBe("300");
    expect(document.body.style.cursor).toBe("");
    document.dispatchEvent(mouse("mousemove", 500));
    expect(panel.width.value).toBe(300);
    wrapper.unmount();
    await nextTick();
  });

  it("grows a left-hand panel when the pointer moves left", () => {
    const { panel } = mountPanel(historyPanel);
    panel.startResize(mouse("mousedown", 600));
    document.dispatchEvent(mouse("mousemove", 500));
    document.dispatchEvent(mouse("mouseup", 500));
    expect(panel.width.value).toBe(520);
  });

  it("stops following the pointer when the panel unmounts mid-drag", () => {
    const { panel, wrapper } = mountPanel(notesPanel);
    panel.startResize(mouse("mousedown", 300));
    wrapper.unmount();
    document.dispatchEvent(mouse("mousemove", 400));
    document.dispatchEvent(mouse("mouseup", 400));
    expect(panel.width.value).toBe(220);
    expect(localStorage.getItem(notesPanel.storageKey)).toBeNull();
  });
});
