// The appearance overrides (theme variable → value) and the custom CSS: kept in local storage and
// applied together as the page's "custom-css" style element. One shared state for the page.
import { ref, watch, type Ref } from "vue";

export const cssOverridesKey = "tessaline-css-overrides";
export const customCssKey = "tessaline-custom-css";
const styleId = "custom-css";

export type CssOverrides = Record<string, string>;

function readOverrides(): CssOverrides {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(cssOverridesKey) ?? "null");
    if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return {};
    return Object.fromEntries(Object.entries(stored).filter((entry): entry is [string, string] => typeof entry[1] === "string"));
  } catch {
    return {};
  }
}

/** The style element's text: the overrides' root block, an empty line, the custom CSS; either may be absent. */
export function customStyleText(overrides: CssOverrides, customCss: string): string {
  const lines = Object.entries(overrides).map(([name, value]) => `  ${name}: ${value};`);
  const block = lines.length > 0 ? `:root {\n${lines.join("\n")}\n}` : "";
  return [block, customCss].filter((text) => text !== "").join("\n\n");
}

function apply(overrides: CssOverrides, customCss: string): void {
  let element = document.getElementById(styleId);
  if (!element) {
    element = document.createElement("style");
    element.id = styleId;
    document.head.appendChild(element);
  }
  element.textContent = customStyleText(overrides, customCss);
}

interface CustomStyles {
  customCss: Ref<string>;
  pickerOverrides: Ref<CssOverrides>;
  setPickerOverride(name: string, value: string): void;
  resetPickerOverride(name: string): void;
}

let shared: CustomStyles | null = null;

/** The page's overrides and custom CSS, loaded from storage and applied by the first caller. */
export function useCustomCss(): CustomStyles {
  if (shared) return shared;
  const customCss = ref(localStorage.getItem(customCssKey) ?? "");
  const pickerOverrides = ref<CssOverrides>(readOverrides());
  apply(pickerOverrides.value, customCss.value);
  watch(customCss, (text) => {
    localStorage.setItem(customCssKey, text);
    apply(pickerOverrides.value, text);
  });
  watch(
    pickerOverrides,
    (overrides) => {
      localStorage.setItem(cssOverridesKey, JSON.stringify(overrides));
      apply(overrides, customCss.value);
    },
    { deep: true, flush: "sync" },
  );
  shared = {
    customCss,
    pickerOverrides,
    setPickerOverride: (name, value) => (pickerOverrides.value = { ...pickerOverrides.value, [name]: value }),
    resetPickerOverride: (name) => {
      const rest = { ...pickerOverrides.value };
      delete rest[name];
      pickerOverrides.value = rest;
    },
  };
  return shared;
}
