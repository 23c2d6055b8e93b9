import { flushPromises, mount } from "@vue/test-utils";
import { reactive } from "vue";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dismissToast, toasts } from "../api/toasts";
import { settingsDefaults, type SettingsRecord } from "../settings/settingsDefaults";
import { commandsKey } from "../shell/commands";
import { recordingCommands } from "../testing/commands";
import { installFakeBridge } from "../testing/fakeBridge";

// Whether this system checks spelling is fixed when the page starts; each test picks it.
const spellingSupport = vi.hoisted(() => ({ on: true }));
vi.mock("../spelling/spellingStore", async (original) => {
  const real = await original<typeof import("../spelling/spellingStore")>();
  return {
    ...real,
    get spellingStore() {
      return real.createSpellingStore(spellingSupport.on);
    },
  };
});

const SettingsPanel = (await import("./SettingsPanel.vue")).default;

const status = (names: string[], personal: string[] = []) => ({ dictionaries: names.map((name) => ({ name, active: true })), personal });

async function panelWith(options: { failures?: Record<string, string>; fields?: Partial<SettingsRecord>; spelling?: boolean } = {}) {
  spellingSupport.on = options.spelling ?? true;
  const backups = { enabled: false, folder: "/home/u/.local/share/tessaline/backups" };
  const calls = installFakeBridge((name, args) => {
    const failure = options.failures?.[name];
    if (failure) throw new Error(failure);
    if (name === "get_diagnostics") return { version: "0.9.1", report: "report text" };
    if (name === "get_backup_settings") return backups;
    if (name === "set_daily_backups") return void (backups.enabled = args?.enabled as boolean);
    if (name === "spell_status") return status(["en_US"], ["Tessaline"]);
    return null;
  });
  const settings = reactive({ ...settingsDefaults(), ...options.fields }) as SettingsRecord;
  const commands = recordingCommands({ built: ["open-deleted-notes", "open-database-maintenance", "open-sync"] });
  const wrapper = mount(SettingsPanel, { props: { settings }, global: { provide: { [commandsKey as symbol]: commands.table } } });
  await flushPromises();
  return { wrapper, calls, settings, commands, backups };
}

// Each failure is also written to the console; the toasts are what the tests read.
beforeEach(() => void vi.spyOn(console, "error").mockImplementation(() => {}));
afterEach(() => {
  vi.restoreAllMocks();
  for (const toast of [...toasts]) dismissToast(toast.id);
});

describe("SettingsPanel", () => {
  it("shows the ribbon side only while the menus are the ribbon, with the stored side", async () => {
    const { wrapper, settings } = await panelWith({ fields: { menuStyle: "submenus", ribbonSide: "left" } });
    expect(wrapper.find(".settings-ribbon-side").exists()).toBe(false);
    await wrapper.get(".settings-menus").setValue("ribbon");
    expect([settings.menuStyle, (wrapper.get(".settings-ribbon-side").element as HTMLSelectElement).value]).toStrictEqual(["ribbon", "left"]);
  });

  it("puts the backup switch back and shows a toast when the backend refuses it", async () => {
    const refused = await panelWith({ failures: { set_daily_backups: "Could not write the configuration" } });
    const toggle = refused.wrapper.get(".settings-backups input");
    await toggle.setValue(true);
    await flushPromises();
    expect([(toggle.element as HTMLInputElement).checked, toasts.map((toast) => [toast.context, toast.message])]).toStrictEqual([
      false,
      [["Alpha test: daily backups", "Could not write the configuration"]],
    ]);
    refused.wrapper.unmount();

    const stored = await panelWith();
    await stored.wrapper.get(".settings-backups input").setValue(true);
    await flushPromises();
    expect([stored.backups.enabled, stored.wrapper.get(".settings-backup-folder").text()]).toStrictEqual([
      true,
      "Backups go to: /home/u/.local/share/tessaline/backups",
    ]);
  });

  it("shows a backup setting that cannot be read as off, with a toast and no folder line", async () => {
    const { wrapper } = await panelWith({ failures: { get_backup_settings: "No database is open" } });
    expect([(wrapper.get(".settings-backups input").element as HTMLInputElement).checked, wrapper.find(".settings-backup-folder").exists()]).toStrictEqual([
      false,
      false,
    ]);
    expect(toasts.map((toast) => toast.message)).toStrictEqual(["No database is open"]);
  });

  it("leaves no error line when the dictionary dialog is closed, and shows a real failure until the next action", async () => {
    const closed = await panelWith({ failures: { spell_add_dictionary: "CANCELLED" } });
    await closed.wrapper.get(".settings-add-dictionary").trigger("click");
    await flushPromises();
    expect(closed.wrapper.find(".settings-spelling-error").exists()).toBe(false);
    closed.wrapper.unmount();

    const broken = await panelWith({ failures: { spell_add_dictionary: "en_US.aff is missing" } });
    await broken.wrapper.get(".settings-add-dictionary").trigger("click");
    await flushPromises();
    expect(broken.wrapper.get(".settings-spelling-error").text()).toBe("en_US.aff is missing");
    await broken.wrapper.get(".settings-word__remove").trigger("click");
    await flushPromises();
    expect(broken.wrapper.find(".settings-spelling-error").exists()).toBe(false);
    expect(broken.calls.find((call) => call.name === "spell_remove_word")?.args).toStrictEqual({ word: "Tessaline" });
  });

  it("has no spelling group where spelling is not supported", async () => {
    const { wrapper, calls } = await panelWith({ spelling: false });
    expect([wrapper.find(".settings-spelling").exists(), calls.some((call) => call.name === "spell_status")]).toStrictEqual([false, false]);
  });

  it("closes itself before opening another panel; one not built is disabled", async () => {
    const { wrapper, commands } = await panelWith();
    await wrapper.get(".settings-open-maintenance").trigger("click");
    expect([wrapper.emitted("close")?.length, commands.ran]).toStrictEqual([1, [["open-database-maintenance", []]]]);
    expect(wrapper.get(".settings-open-appearance").attributes("disabled")).toBeDefined();
  });

  it("copies the diagnostics report and says so, or writes nothing when it cannot be read", async () => {
    const { wrapper, calls } = await panelWith();
    expect(wrapper.get(".settings-version").text()).toBe("Tessaline 0.9.1");
    await wrapper.get(".settings-copy-diagnostics").trigger("click");
    await flushPromises();
    expect(calls.find((call) => call.name.endsWith("write_text"))?.args).toStrictEqual({ text: "report text" });
    expect(toasts.map((toast) => [toast.kind, toast.context, toast.message])).toStrictEqual([["info", "Diagnostics copied", "Paste it into your bug report."]]);
    wrapper.unmount();
    dismissToast(toasts[0]!.id);

    const failing = await panelWith({ failures: { get_diagnostics: "Log unreadable" } });
    expect(failing.wrapper.find(".settings-version").exists()).toBe(false);
    await failing.wrapper.get(".settings-copy-diagnostics").trigger("click");
    await flushPromises();
    expect(failing.calls.some((call) => call.name.endsWith("write_text"))).toBe(false);
    expect(toasts.map((toast) => [toast.kind, toast.context, toast.message])).toStrictEqual([["error", "Copy diagnostics", "Log unreadable"]]);
  });
});
