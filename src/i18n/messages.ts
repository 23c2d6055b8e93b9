// The page's one message instance: English built in, the other locales added as they load, and
// the one way components reach it.
import { createI18n } from "vue-i18n";
import en from "./locales/en.json";
import { russianPluralRule } from "./russianPlural";

/** The shape every catalog has: the English tree. */
export type Catalog = typeof en;

export const messages = createI18n({
  legacy: false,
  locale: "en",
  fallbackLocale: "en",
  messages: { en } as Record<string, Catalog>,
  pluralRules: { ru: russianPluralRule },
  // Falling back to English is the designed behaviour, not a mistake worth a warning.
  fallbackWarn: false,
});

/** Messages for code outside components; pass an empty object when there are no named values. */
export const t = messages.global.t;

/** The global scope of the message instance: components take `t` (and the active locale) from it. */
export function useUiMessages() {
  return messages.global;
}
