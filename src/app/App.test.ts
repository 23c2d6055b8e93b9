import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { settingsKey } from "../settings/settingsStore";
import { installFakeBridge, type RecordedCall } from "../testing/fakeBridge";
import { setViewport } from "../testing/viewport";
import App from "./App.vue";

const defaultPath = "/home/u/.local/share/app.tessaline/tessaline.vault";
let wrapper: VueWrapper;
let calls: RecordedCall[];

function mountApp(currentPath: string | Promise<string> = defaultPath) {
  calls = installFakeBridge((name) => {
    if (name === "init_database") return { locked: false, vaultOpen: true, openError: null };
    if (name === "get_current_database_path") return currentPath;
    if (name === "get_default_database_path") return defaultPath;
    if (["get_tags", "get_templates", "get_all_notes"].includes(name)) return [];
    if (name === "sync_status") throw new Error("unknown command sync_status");
    return null;
  });
  wrapper = mount(App, { attachTo: document.body });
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

  it("keeps the page shell's title until a path is known", async () => {
    mountApp(new Promise(() => {}));
    await flushPromises();
    expect(document.title).toBe("Tessaline");
    expect(calls.some((call) => call.name === "plugin:window|set_title")).toBe(false);
  });
});
