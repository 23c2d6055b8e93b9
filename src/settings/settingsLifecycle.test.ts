import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { defineComponent, h, nextTick, reactive } from "vue";
import { mount } from "@vue/test-utils";
import { messages } from "../i18n/messages";
import { settingsDefaults, type SettingsRecord } from "./settingsDefaults";
import { keepSettings } from "./settingsLifecycle";
import { settingsKey } from "./settingsStore";
import { applyToolbarScale, applyUiZoom } from "./uiZoom";
import { eventually } from "../testing/eventually";

const root = document.documentElement.style;
const stored = () => JSON.parse(localStorage.getItem(settingsKey)!) as SettingsRecord;

function mountWith(record: SettingsRecord, beforeMount: () => void = () => {}) {
  return mount(
    defineComponent({
      setup() {
        keepSettings(record);
        beforeMount();
        return () => h("div");
      },
    }),
  );
}

describe("keepSettings", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    applyUiZoom(100);
    applyToolbarScale(100);
    messages.global.locale.value = "en";
  });

  it("fills the record on mount, applies it and writes the complete form at once", async () => {
    localStorage.setItem(settingsKey, JSON.stringify({ uiScale: 125, toolbarScale: 80, language: "ru", extra: 1 }));
    const record = reactive(settingsDefaults()) as SettingsRecord;
    // Made while the root sets itself up, before the stored record is read: overwritten, not written.
    mountWith(record, () => (record.workdayStart = "07:00"));
    expect([root.getPropertyValue("zoom"), root.getPropertyValue("--toolbar-scale")]).toStrictEqual(["1.25", "0.8"]);
    expect(stored()).toStrictEqual({ ...settingsDefaults(), uiScale: 125, toolbarScale: 80, language: "ru", extra: 1 });
    // The Russian catalog arrives as a module of its own, in its own time.
    await eventually(() => expect(messages.global.locale.value).toBe("ru"));
  });

  it("writes the whole record and applies it again after every change", async () => {
    const record = reactive(settingsDefaults()) as SettingsRecord;
    mountWith(record);
    record.uiScale = 150;
    record.checklistStatusStyles.done.color = "#ffffff";
    await nextTick();
    expect(root.getPropertyValue("zoom")).toBe("1.5");
    expect(stored().checklistStatusStyles.done.color).toBe("#ffffff");
    record.language = "xx";
    await nextTick();
    expect(messages.global.locale.value).toBe("en");
  });
});
