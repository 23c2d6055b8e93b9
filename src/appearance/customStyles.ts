// The user's variable overrides and custom CSS: kept in local storage and put into the page as the
// text of one style element, never as markup. One shared state per page, loaded once by the first
// component that asks for it.
import { getCurrentInstance, onMounted, ref, watch, type Ref } from "vue";
import type { CssOverrides } from "./appearanceModel";

export const customCssKey = "tessaline-custom-css";
export const overridesKey = "tessaline-css-overrides";
export const styleElementId = "custom-css";

/** The style element's text: the overrides as one root block, then the custom CSS. */
export function customStyleText(overrides: CssOverrides, customCss: string): string {
  const lines = Object.entries(overrides).map(([name, value]) => `  ${name}: ${value};`);
  const block = lines.length > 0 ? `:root {\n${lines.join("\n")}\n}` : "";
  return [block, customCss].filter((part) => part !== "").join("\n\n");
}

/** The stored overrides when they are a record, keeping only members whose value is text. */
export function loadOverrides(): CssOverrides {
  let stored: unknown;
  try {
    stored = JSON.parse(localStorage.getItem(overridesKey) ?? "null");
  } catch {
    return {};
  }
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return {};
  return Object.fromEntries(Object.entries(stored).filter(([, value]) => typeof value === "string")) as CssOverrides;
}

function styleElement(): HTMLStyleElement {
  const found = document.head.querySelector<HTMLStyleElement>(`style#${styleElementId}`);
  if (found) return found;
  const created = document.createElement("style");
  created.id = styleElementId;
  document.head.appendChild(created);
  return created;
}

const customCss = ref("");
// Started with "--no-custom-css": the stored CSS stays stored but is left out until it is edited.
let customCssHeld = (window as { __tslWithoutCustomCss?: boolean }).__tslWithoutCustomCss === true;
const pickerOverrides: Ref<CssOverrides> = ref({});
let loaded = false;

function apply(): void {
  styleElement().textContent = customStyleText(pickerOverrides.value, customCssHeld ? "" : customCss.value);
}

function load(): void {
  if (loaded) return;
  loaded = true;
  customCss.value = localStorage.getItem(customCssKey) ?? "";
  pickerOverrides.value = loadOverrides();
  apply();
  watch(customCss, (text) => {
    customCssHeld = false;
    localStorage.setItem(customCssKey, text);
    apply();
  });
  watch(
    pickerOverrides,
    (overrides) => {
      localStorage.setItem(overridesKey, JSON.stringify(overrides));
      apply();
    },
    { deep: true },
  );
}

export interface CustomCss {
  customCss: Ref<string>;
  pickerOverrides: Ref<CssOverrides>;
  setPickerOverride(name: string, value: string): void;
  resetPickerOverride(name: string): void;
}

/** The page's overrides and custom CSS; the first component that calls it loads them when it mounts. */
export function useCustomCss(): CustomCss {
  if (getCurrentInstance()) onMounted(load);
  return {
    customCss,
    pickerOverrides,
    setPickerOverride(name, value) {
      pickerOverrides.value = { ...pickerOverrides.value, [name]: value };
    },
    resetPickerOverride(name) {
      const rest = { ...pickerOverrides.value };
      delete rest[name];
      pickerOverrides.value = rest;
    },
  };
}
