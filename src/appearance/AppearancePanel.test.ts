import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { nextTick, reactive } from "vue";
import { enableAutoUnmount, flushPromises, mount } from "@vue/test-utils";
import { answerConfirm, pendingConfirm } from "../popups/confirmStore";
import { builtInChecklistStyles, settingsDefaults, type SettingsRecord } from "../settings/settingsDefaults";
import { installFakeBridge } from "../testing/fakeBridge";
import AppearancePanel from "./AppearancePanel.vue";
import { useCustomCss } from "./customStyles";

enableAutoUnmount(afterEach);

const styles = useCustomCss();
let settings: SettingsRecord;
let raised: unknown[];

// The page loads the stored values when the first user mounts; from then on the tests set them.
beforeAll(() => {
  mount(AppearancePanel, { props: { settings: reactive(settingsDefaults()) as SettingsRecord } }).unmount();
});

beforeEach(() => {
  localStorage.clear();
  styles.pickerOverrides.value = {};
  styles.customCss.value = "";
  settings = reactive(settingsDefaults()) as SettingsRecord;
  raised = [];
});

function mountPanel() {
  return mount(AppearancePanel, {
    props: { settings },
    global: { config: { errorHandler: (error) => void raised.push(error) } },
  });
}

async function click(wrapper: ReturnType<typeof mountPanel>, css: string, confirmed?: boolean) {
  await wrapper.get(css).trigger("click");
  await flushPromises();
  if (confirmed !== undefined) {
    expect(pendingConfirm.value).not.toBeNull();
    answerConfirm(confirmed);
    await flushPromises();
  }
}

// What the user has set, all of it.
const snapshot = () =>
  JSON.parse(
    JSON.stringify({
      overrides: styles.pickerOverrides.value,
      css: styles.customCss.value,
      ui: settings.uiScale,
      toolbar: settings.toolbarScale,
      statuses: settings.checklistStatusStyles,
    }),
  );

describe("the appearance panel", () => {
  it("replaces the overrides with a preset once confirmed, and leaves the custom CSS", async () => {
    styles.pickerOverrides.value = { "--font-size-editor": "1.2rem" };
    styles.customCss.value = "p { margin: 0 }";
    const wrapper = mountPanel();
    await click(wrapper, ".appearance-panel__preset-latte", false);
    expect(styles.pickerOverrides.value).toStrictEqual({ "--font-size-editor": "1.2rem" });
    await click(wrapper, ".appearance-panel__preset-latte", true);
    expect(Object.keys(styles.pickerOverrides.value)).toHaveLength(32);
    expect(styles.pickerOverrides.value["--color-accent"]).toBe("#1e66f5");
    await click(wrapper, ".appearance-panel__preset-mocha", true);
    expect(styles.pickerOverrides.value).toStrictEqual({});
    expect(styles.customCss.value).toBe("p { margin: 0 }");
  });

  it("steps both scales within their bounds and disables the step past each bound", async () => {
    const wrapper = mountPanel();
    const ui = (css: string) => wrapper.get(`.appearance-panel__scale-ui ${css}`);
    const toolbar = (css: string) => wrapper.get(`.appearance-panel__scale-toolbar ${css}`);
    const seen: string[] = [ui(".appearance-panel__scale-value").text()];
    for (let i = 0; i < 3; i++) {
      await ui(".appearance-panel__larger").trigger("click");
      seen.push(ui(".appearance-panel__scale-value").text());
    }
    expect(seen).toStrictEqual(["100%", "125%", "150%", "150%"]);
    expect(ui(".appearance-panel__larger").attributes("disabled")).toBeDefined();
    expect(ui(".appearance-panel__smaller").attributes("disabled")).toBeUndefined();
    settings.uiScale = 75;
    settings.toolbarScale = 80;
    await nextTick();
    expect(ui(".appearance-panel__smaller").attributes("disabled")).toBeDefined();
    expect(toolbar(".appearance-panel__smaller").attributes("disabled")).toBeDefined();
    for (let i = 0; i < 6; i++) await toolbar(".appearance-panel__larger").trigger("click");
    expect(settings.toolbarScale).toBe(130);
    expect(toolbar(".appearance-panel__larger").attributes("disabled")).toBeDefined();
  });

  it("exports a file that imports back to the same overrides, scales and statuses, the custom CSS kept as it is", async () => {
    let file = "";
    const calls = installFakeBridge((name, args) => {
      if (name === "export_appearance_settings") file = String(args!.content);
      return name === "import_appearance_settings" ? file : null;
    });
    styles.pickerOverrides.value = { "--color-accent": "#ff0000", "--chevron-expanded": "'▼'" };
    styles.customCss.value = ".a { display: none }";
    settings.uiScale = 125;
    settings.toolbarScale = 110;
    settings.checklistStatusStyles.done = { glyph: "☑", color: "#00ff00" };
    const exported = snapshot();
    const wrapper = mountPanel();
    await click(wrapper, ".appearance-panel__export");
    expect(file).toBe(JSON.stringify({ version: 1, ...JSON.parse(file) }, null, 2));
    expect(JSON.parse(file).customCss).toBe(".a { display: none }");

    await click(wrapper, ".appearance-panel__reset-all", true);
    expect(snapshot()).toStrictEqual({ overrides: {}, css: "", ui: 100, toolbar: 100, statuses: builtInChecklistStyles() });
    styles.customCss.value = ".b { display: block }";
    await click(wrapper, ".appearance-panel__import");
    expect(snapshot()).toStrictEqual({ ...exported, css: ".b { display: block }" });
    expect(calls.map((call) => call.name)).toStrictEqual(["export_appearance_settings", "import_appearance_settings"]);
    expect(raised).toStrictEqual([]);
  });

  it("holds an imported uiScale to the steppers' bounds", async () => {
    for (const [uiScale, applied] of [[2000, 150], [1, 75], [110, 110]]) {
      installFakeBridge(() => JSON.stringify({ version: 1, uiScale, cssOverrides: {} }));
      const wrapper = mountPanel();
      await click(wrapper, ".appearance-panel__import");
      expect(settings.uiScale).toBe(applied);
      wrapper.unmount();
    }
  });

  it("changes nothing for a refused, damaged, misshapen or cancelled file; only the backend's refusal is shown", async () => {
    styles.pickerOverrides.value = { "--color-accent": "#ff0000" };
    settings.uiScale = 125;
    const before = snapshot();
    const tooLarge = "Appearance file is too large (2048 KiB); the limit is 1024 KiB";
    const answers: (() => unknown)[] = [
      () => {
        throw new Error(tooLarge);
      },
      () => '{"version": 1, "uiScale": 100, "cssOverrides": {',
      () => JSON.stringify({ version: 1, uiScale: "100", cssOverrides: {} }),
      () => JSON.stringify([{ uiScale: 100, cssOverrides: {} }]),
      () => {
        throw new Error("CANCELLED");
      },
    ];
    for (const answer of answers) {
      installFakeBridge(answer);
      const wrapper = mountPanel();
      await click(wrapper, ".appearance-panel__import");
      expect(snapshot()).toStrictEqual(before);
      wrapper.unmount();
    }
    expect(raised.map((error) => (error as Error).message)).toStrictEqual([tooLarge]);
  });

  it("writes a status's glyph and colour into the settings and resets the five", async () => {
    const wrapper = mountPanel();
    const row = '.appearance-panel__status[data-status="failed"]';
    await wrapper.get(`${row} .appearance-panel__status-glyph`).setValue("✗");
    await wrapper.get(`${row} .appearance-panel__status-color`).setValue("#123456");
    expect(settings.checklistStatusStyles.failed).toStrictEqual({ glyph: "✗", color: "#123456" });
    expect(wrapper.get(`${row} .appearance-panel__status-preview`).text()).toBe("✗");
    await wrapper.get(".appearance-panel__statuses-reset").trigger("click");
    expect(settings.checklistStatusStyles).toStrictEqual(builtInChecklistStyles());
  });

  it("binds the custom CSS to its text area", async () => {
    const wrapper = mountPanel();
    const area = wrapper.get(".appearance-panel__custom-css");
    expect(area.attributes("spellcheck")).toBe("false");
    await area.setValue("body { zoom: 1 }");
    expect(styles.customCss.value).toBe("body { zoom: 1 }");
  });
});
