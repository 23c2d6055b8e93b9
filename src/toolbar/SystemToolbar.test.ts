import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { flushPromises, mount } from "@vue/test-utils";
import { featureFlags } from "../api/featureFlags";
import { commandsKey } from "../shell/commands";
import { createFocusedLayers } from "../shell/focusedLayers";
import { recordingCommands, type RecordingCommands } from "../testing/commands";
import { installFakeBridge } from "../testing/fakeBridge";
import { FakeHistory, settle } from "../testing/fakeHistory";
import SystemToolbar from "./SystemToolbar.vue";

const recent = [{ path: "/home/u/work.vault", label: "work", lastOpenedAt: 1 }];

let commands: RecordingCommands;

function toolbar(props: Record<string, unknown> = {}, built: string[] = []) {
  commands = recordingCommands({ built, locked: props.currentDbLocked === true });
  return mount(SystemToolbar, {
    global: { provide: { [commandsKey as symbol]: commands.table } },
    props: {
      editorMode: "milkdown",
      calendarOpen: false,
      currentDbPath: "/home/u/work.vault",
      defaultDbPath: "/data/tessaline.vault",
      currentDbEncrypted: false,
      currentDbLocked: false,
      recentVaults: recent,
      compact: false,
      nav: null,
      spellcheckEnabled: true,
      ...props,
    },
    attachTo: document.body,
  });
}

const menuTexts = () => [...document.querySelectorAll(".vault-menu__item")].map((item) => item.textContent!.trim());

beforeEach(() => {
  document.body.innerHTML = '<div id="tsl-popups"></div>';
  installFakeBridge((name) => (name === "spell_status" ? { dictionaries: [], personal: [] } : null));
  featureFlags.importExport = true;
});
afterEach(() => {
  document.body.replaceChildren();
  featureFlags.importExport = false;
});

describe("SystemToolbar's vault button", () => {
  it("offers only the file items, the recent vaults, disabled import and export and the unlock while locked", async () => {
    const wrapper = toolbar({ currentDbLocked: true });
    expect(wrapper.get(".db-switcher__label").text()).toBe("work (locked)");
    expect(wrapper.get(".db-switcher").attributes("title")).toBe("/home/u/work.vault (locked)");
    expect(wrapper.find(".db-lock-badge--locked").exists()).toBe(true);
    await wrapper.get(".db-switcher").trigger("click");
    expect(menuTexts()).toStrictEqual([
      "Open Database…",
      "Save current database as…",
      "New Vault…",
      "work",
      "Import notes…",
      "Export to Markdown folder…",
      "Unlock database…",
    ]);
    expect(document.querySelector(".vault-menu__import")!.hasAttribute("disabled")).toBe(true);
    (document.querySelector(".vault-menu__unlock") as HTMLElement).click();
    await flushPromises();
    expect(commands.ran).toStrictEqual([["unlock-database", []]]);
    expect(document.querySelector(".vault-menu")).toBeNull();
  });

  it("marks a vault without encryption and offers to encrypt it; an encrypted one to re-encrypt or decrypt", async () => {
    const plain = toolbar();
    expect(plain.get(".db-switcher").attributes("title")).toBe(
      "/home/u/work.vault — plaintext, anyone with the file can read it",
    );
    expect(plain.find(".db-lock-badge--plaintext").exists()).toBe(true);
    await plain.get(".db-switcher").trigger("click");
    expect(menuTexts().slice(-1)).toStrictEqual(["Encrypt current database…"]);
    (document.querySelector(".vault-menu__recent") as HTMLElement).click();
    await flushPromises();
    expect(commands.ran).toStrictEqual([["switch-to-recent", ["/home/u/work.vault"]]]);
    plain.unmount();
    const sealed = toolbar({ currentDbEncrypted: true, currentDbPath: "/data/tessaline.vault" });
    expect([sealed.get(".db-switcher__label").text(), sealed.get(".db-switcher").attributes("title")]).toStrictEqual([
      "Default",
      "/data/tessaline.vault",
    ]);
    expect(sealed.find(".db-lock-badge").exists()).toBe(false);
    await sealed.get(".db-switcher").trigger("click");
    expect(menuTexts().slice(-2)).toStrictEqual(["Re-encrypt current database…", "Decrypt current database…"]);
  });
});

describe("SystemToolbar's texts", () => {
  it("shows a vault name holding markup as text, its path with every character as it is", async () => {
    const path = "/home/u/<img src=x onerror=alert(1)> & co.vault";
    const wrapper = toolbar({ currentDbPath: path, currentDbLocked: true });
    expect(wrapper.get(".db-switcher__label").text()).toBe("<img src=x onerror=alert(1)> & co (locked)");
    expect(wrapper.get(".db-switcher").attributes("title")).toBe(`${path} (locked)`);
    expect(wrapper.find("img").exists()).toBe(false);
  });
});

describe("SystemToolbar's layout", () => {
  it("puts tags, templates, help and settings in a sheet in the narrow layout, closed by a back step", async () => {
    const history = new FakeHistory();
    const nav = createFocusedLayers(history, history);
    const wrapper = toolbar({ compact: true, nav }, ["settings", "open-help"]);
    expect(wrapper.find(".toolbar-view-notes").exists()).toBe(false);
    expect(wrapper.find(".toolbar-calendar").exists()).toBe(true);
    await wrapper.get(".toolbar-more").trigger("click");
    expect(wrapper.get(".toolbar-sheet").classes()).toContain("open");
    expect(history.length).toBe(2);
    await wrapper.get(".toolbar-settings").trigger("click");
    await settle();
    expect(commands.ran).toStrictEqual([["settings", []]]);
    expect(wrapper.get(".toolbar-sheet").classes()).not.toContain("open");
    // Help hides the sheet at once; its layer stays for the help panel's to go on top.
    await wrapper.get(".toolbar-more").trigger("click");
    await wrapper.get(".toolbar-help").trigger("click");
    expect([commands.ran.length, wrapper.get(".toolbar-sheet").classes("open"), history.length]).toStrictEqual([
      2,
      false,
      2,
    ]);
  });

  it("marks the active view and editor mode, and idles the mode switch while the calendar shows", async () => {
    const wrapper = toolbar({ calendarOpen: true, editorMode: "raw" }, ["calendar"]);
    expect(wrapper.get(".toolbar-view-calendar").classes()).toContain("active");
    expect(wrapper.get(".toolbar-mode-raw").classes()).toContain("active");
    expect(wrapper.findAll(".mode-toggle")[1]!.classes()).toContain("mode-toggle--idle");
    await wrapper.get(".toolbar-view-notes").trigger("click");
    await wrapper.get(".toolbar-mode-milkdown").trigger("click");
    expect(commands.ran).toStrictEqual([
      ["show-notes", []],
      ["set-editor-mode", ["milkdown"]],
    ]);
    await flushPromises();
    expect(wrapper.get(".toolbar-spellcheck").attributes("title")).toBe(
      "Spellcheck: no dictionary yet. Add one in Settings → Spellcheck",
    );
  });
});
