import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { settingsKey } from "../settings/settingsStore";
import { installFakeBridge, type RecordedCall } from "../testing/fakeBridge";
import { setViewport } from "../testing/viewport";
import { defineComponent, h } from "vue";
import App from "./App.vue";
import { panelRegistryKey, type PanelEntry } from "./panelRegistry";
import { historyPanel } from "./panelWidths";
import { eventually } from "../testing/eventually";

const defaultPath = "/home/u/.local/share/app.tessaline/tessaline.vault";
let wrapper: VueWrapper;
let calls: RecordedCall[];

function mountApp(currentPath: string | Promise<string> = defaultPath, registry?: PanelEntry[]) {
  calls = installFakeBridge((name) => {
    if (name === "init_database") return { locked: false, vaultOpen: true, openError: null };
    if (name === "get_current_database_path") return currentPath;
    if (name === "get_default_database_path") return defaultPath;
    if (["get_tags", "get_templates", "get_all_notes"].includes(name)) return [];
    if (name === "sync_status") throw new Error("unknown command sync_status");
    return null;
  });
  const provide = registry ? { [panelRegistryKey as symbol]: registry } : {};
  wrapper = mount(App, { attachTo: document.body, global: { provide } });
}

const layoutClass = () => (wrapper.find(".layout-focused").exists() ? "focused" : "docked");

describe("App", () => {
  beforeEach(() => {
    localStorage.clear();
    document.title = "Tessaline";
  });
  afterEach(() => {
    wrapper.unmount();
    document.body.replaceChildren();
    vi.restoreAllMocks();
  });

  it("uses the focused layout below 768 px whatever the setting, and the setting from 768 px", async () => {
    localStorage.setItem(settingsKey, JSON.stringify({ desktopLayoutMode: "docked" }));
    setViewport(767, 600);
    mountApp();
    await flushPromises();
    expect(layoutClass()).toBe("focused");
    setViewport(768, 600);
    await flushPromises();
    expect(layoutClass()).toBe("docked");
    expect(wrapper.get(".notes-panel").attributes("style")).toContain("width: 220px");
    expect(wrapper.get(".resize-handle").attributes("title")).toBe("Drag to resize");
  });

  it("puts the vault's name in the page and window titles once the paths are read", async () => {
    mountApp();
    await flushPromises();
    expect(document.title).toBe("Default — Tessaline");
    expect(calls.filter((call) => call.name === "plugin:window|set_title")).toStrictEqual([
      { name: "plugin:window|set_title", args: { value: "Default — Tessaline" } },
    ]);
  });

  it("disables every toolbar button whose screen is not built, saying so, and runs the others", async () => {
    const notBuilt = " — not available yet";
    // Each button of the wide layout, then the narrow one's own; true where it acts.
    const buttons: [string, boolean][] = [
      [".toolbar-search", true],
      [".toolbar-recent", true],
      [".toolbar-action-points", true],
      [".toolbar-history", true],
      [".toolbar-view-notes", true],
      [".toolbar-view-calendar", true],
      [".toolbar-mode-milkdown", true],
      [".toolbar-mode-raw", true],
      [".toolbar-tags", true],
      [".toolbar-templates", true],
      [".toolbar-help", true],
      [".toolbar-settings", true],
      [".db-switcher", true],
    ];
    setViewport(800, 600);
    mountApp();
    await flushPromises();
    for (const [css, acts] of buttons) {
      const button = wrapper.get(css);
      expect([css, button.attributes("disabled") === undefined], css).toStrictEqual([css, acts]);
      expect(button.attributes("title")?.endsWith(notBuilt), css).toBe(!acts);
    }
    await wrapper.get(".toolbar-mode-raw").trigger("click");
    expect(wrapper.get(".toolbar-mode-raw").classes()).toContain("active");
    // Nothing opened: no panel beside the editor, the editor still in the main area.
    expect([wrapper.find(".side-panel").exists(), wrapper.find(".main-area--editor").exists()]).toStrictEqual([false, true]);

    wrapper.unmount();
    setViewport(700, 600);
    mountApp();
    await flushPromises();
    expect(layoutClass()).toBe("focused");
    expect(wrapper.get(".toolbar-calendar").attributes("disabled")).toBeUndefined();
    expect(wrapper.get(".toolbar-more").attributes("disabled")).toBeUndefined();
  });

  it("renders a registered panel where its entry places it, opened by its command, closed by its own close", async () => {
    // A panel that shows the note count it is bound to and asks to be closed.
    const Fake = defineComponent({
      props: { label: { type: String, required: true } },
      emits: ["close"],
      setup: (props, { emit }) => () => h("button", { class: "fake-panel", onClick: () => emit("close") }, props.label),
    });
    const registry: PanelEntry[] = [
      {
        id: "history",
        component: async () => Fake,
        place: { docked: "side", focused: "overlay" },
        width: { options: historyPanel, handleTitleKey: "app.dragToResizeHistory" },
        openedBy: ["history", "open-history"],
        layer: "focused",
        bind: () => ({ props: { label: "bound" } }),
      },
    ];
    setViewport(800, 600);
    mountApp(defaultPath, registry);
    await flushPromises();
    const button = wrapper.get(".toolbar-history");
    expect([button.attributes("disabled"), button.attributes("title")]).toStrictEqual([undefined, "Note history"]);
    await button.trigger("click");
    await eventually(() => expect(wrapper.find(".side-panel.history-panel .fake-panel").exists()).toBe(true));
    expect(wrapper.get(".fake-panel").text()).toBe("bound");
    expect(wrapper.get(".side-panel").attributes("style")).toContain("width: 420px");
    expect(wrapper.findAll(".resize-handle").map((handle) => handle.attributes("title"))).toStrictEqual([
      "Drag to resize",
      "Drag to resize history",
    ]);
    await wrapper.get(".fake-panel").trigger("click");
    expect(wrapper.find(".side-panel").exists()).toBe(false);

    wrapper.unmount();
    setViewport(700, 600);
    mountApp(defaultPath, registry);
    await flushPromises();
    await wrapper.get(".toolbar-history").trigger("click");
    await eventually(() => expect(wrapper.find(".focused-overlay.history-panel .fake-panel").exists()).toBe(true));
  });

  it("docks the help panel on the right at a quarter of the window, its examples going to the backend", async () => {
    setViewport(1200, 700);
    mountApp();
    await flushPromises();
    await wrapper.get(".toolbar-help").trigger("click");
    await eventually(() => expect(wrapper.find(".side-panel.help-panel .help-panel__insert").exists()).toBe(true));
    expect(wrapper.get(".side-panel.help-panel").attributes("style")).toContain("width: 300px");
    expect(wrapper.findAll(".resize-handle").map((handle) => handle.attributes("title"))).toStrictEqual(["Drag to resize", "Drag to resize"]);
    await wrapper.get(".help-panel__insert").trigger("click");
    await flushPromises();
    const created = calls.filter((call) => call.name === "create_note").map((call) => call.args?.title);
    expect([created.length, created[0], created[1]]).toStrictEqual([15, "Examples", "#ref (create an entry)"]);
    await wrapper.get(".help-panel__close").trigger("click");
    expect(wrapper.find(".side-panel").exists()).toBe(false);
  });

  it("keeps the page shell's title until a path is known", async () => {
    mountApp(new Promise(() => {}));
    await flushPromises();
    expect(document.title).toBe("Tessaline");
    expect(calls.some((call) => call.name === "plugin:window|set_title")).toBe(false);
  });
});
