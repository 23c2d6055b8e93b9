// Which locale is active, and the catalogs beyond English, fetched the first time they are picked.
import type { Catalog } from "./messages";
import { messages } from "./messages";

export type CatalogModule = { default: Catalog };
export type LoadableLocales = Record<string, () => Promise<CatalogModule>>;

interface LocaleTarget {
  locale: { value: string };
  setLocaleMessage(locale: string, catalog: Catalog): void;
}

export function createLocaleLoader(loadable: LoadableLocales, target: LocaleTarget) {
  const loaded = new Set(["en"]);
  // Only the newest request sets the locale: a slow load must not undo a later pick.
  let requests = 0;

  /** Makes `code` the active locale, loading its catalog first; an unknown code changes nothing. */
  async function switchLocale(code: string): Promise<void> {
    const request = ++requests;
    if (!loaded.has(code)) {
      if (!Object.hasOwn(loadable, code)) return;
      try {
        const module = await loadable[code]!();
        target.setLocaleMessage(code, module.default);
        loaded.add(code);
      } catch (error) {
        console.error(`Failed to load locale "${code}":`, error);
        return;
      }
    }
    if (request === requests) target.locale.value = code;
  }

  return { loadable, loaded, switchLocale };
}

export const localeLoader = createLocaleLoader(
  {
    ru: () => import("./locales/ru.json"),
    eo: () => import("virtual:tsl-debug-locale"),
  },
  messages.global,
);

export const switchLocale = localeLoader.switchLocale;
