import { beforeEach, describe, expect, it, vi } from "vitest";
import { defineComponent, nextTick } from "vue";
import { mount } from "@vue/test-utils";
import { customCssKey, customStyleText, loadOverrides, overridesKey } from "./customStyles";

describe("the custom style text", () => {
  const cases: [string, Record<string, string>, string, string][] = [
    ["nothing", {}, "", ""],
    ["one override and custom CSS", { "--color-accent": "red" }, "body { margin: 0 }", ":root {\n  --color-accent: red;\n}\n\nbody { margin: 0 }"],
    ["overrides in the record's order", { "--b": "2px", "--a": "1px" }, "", ":root {\n  --b: 2px;\n  --a: 1px;\n}"],
    ["custom CSS alone", {}, "p { color: red }", "p { color: red }"],
  ];
  it.each(cases)("for %s", (_name, overrides, css, text) => {
    expect(customStyleText(overrides, css)).toBe(text);
  });
});

describe("the stored overrides", () => {
  beforeEach(() => localStorage.clear());

  it("are read only from a record, keeping its text members", () => {
    const cases: [string | null, Record<string, string>][] = [
      [null, {}],
      ["not json", {}],
      ['["--color-accent", "red"]', {}],
      ['"red"', {}],
      ['{"--color-accent": "red", "--border-width": 2, "--x": null}', { "--color-accent": "red" }],
    ];
    for (const [stored, expected] of cases) {
      if (stored === null) localStorage.removeItem(overridesKey);
      else localStorage.setItem(overridesKey, stored);
      expect(loadOverrides(), String(stored)).toStrictEqual(expected);
    }
  });
});

describe("the page's overrides and custom CSS", () => {
  // Each test has a page of its own: the module keeps one state per page.
  beforeEach(() => {
    localStorage.clear();
    document.head.querySelector("#custom-css")?.remove();
    vi.resetModules();
  });

  async function mountUser() {
    const { useCustomCss } = await import("./customStyles");
    let state!: ReturnType<typeof useCustomCss>;
    const User = defineComponent({
      setup() {
        state = useCustomCss();
        return () => null;
      },
    });
    mount(User);
    mount(User);
    await nextTick();
    return state;
  }
  const styleText = () => document.head.querySelector("style#custom-css")?.textContent;

  it("gives an empty style element in the head when nothing is stored", async () => {
    await mountUser();
    expect(document.head.querySelectorAll("style#custom-css")).toHaveLength(1);
    expect(styleText()).toBe("");
  });

  it("applies what is stored as the page loads", async () => {
    localStorage.setItem(overridesKey, '{"--color-accent": "#ff0000"}');
    localStorage.setItem(customCssKey, ".x { display: none }");
    const state = await mountUser();
    expect(state.pickerOverrides.value).toStrictEqual({ "--color-accent": "#ff0000" });
    expect(styleText()).toBe(":root {\n  --color-accent: #ff0000;\n}\n\n.x { display: none }");
  });

  it("stores and applies each override set and reset, and each change of the custom CSS", async () => {
    const state = await mountUser();
    state.setPickerOverride("--color-accent", "#ff0000");
    state.setPickerOverride("--border-width", "2px");
    await nextTick();
    expect(JSON.parse(localStorage.getItem(overridesKey)!)).toStrictEqual({ "--color-accent": "#ff0000", "--border-width": "2px" });
    expect(styleText()).toBe(":root {\n  --color-accent: #ff0000;\n  --border-width: 2px;\n}");
    state.resetPickerOverride("--color-accent");
    state.customCss.value = "p { margin: 0 }";
    await nextTick();
    expect(JSON.parse(localStorage.getItem(overridesKey)!)).toStrictEqual({ "--border-width": "2px" });
    expect(localStorage.getItem(customCssKey)).toBe("p { margin: 0 }");
    expect(styleText()).toBe(":root {\n  --border-width: 2px;\n}\n\np { margin: 0 }");
  });
});
