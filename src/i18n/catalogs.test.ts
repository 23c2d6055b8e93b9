import { describe, expect, it } from "vitest";
import { baseCompile } from "@intlify/message-compiler";
import { createI18n } from "vue-i18n";
import eo from "virtual:tsl-debug-locale";
import type { MessageTree } from "./debugCatalog";
import en from "./locales/en.json";
import ru from "./locales/ru.json";
import { russianPluralRule } from "./russianPlural";

const catalogs: Record<string, MessageTree> = { en, ru, eo };

// The catalog's sections, in the order they stand in it.
const sectionOrder = [
  "errorToast", "confirmDialog", "settings", "sync", "toolbar", "noteSidebar", "noteTreeItem", "leafColorPicker",
  "noteColorPicker", "noteTagsPicker", "branchFilter", "noteMetaPopover", "noteContextMenu", "searchPanel",
  "noteFindBar", "historyCleanupTreeItem", "historyPanel", "insertMenu", "planChip", "planForm", "editorToolbar",
  "ribbon", "tagPickerDropdown", "checklistStatuses", "statusPickerPopover", "cssVarPicker", "deletedNotesPanel",
  "databasePassphraseModal", "newVaultModal", "cssVarRow", "appearancePanel", "calendar", "weekCalendarPopover",
  "tagManager", "templateManager", "refInfoCard", "refPickerPopover", "relInfoCard", "relPickerPopover",
  "secretRevealPopup", "secretAuthGate", "secretFormPopover", "databaseMaintenancePanel", "historyCleanupPanel",
  "app", "noteEditor", "rawFold", "historySnapshotBrowser", "refEntryFormPopover", "helpPanel", "whenFormPopover",
  "convertChips", "deadlineFormPopover", "importDialog", "tagInfoCard", "snippet", "editorIntegrity", "spellingBar",
];

function leaves(tree: MessageTree, prefix = ""): Map<string, string> {
  const found = new Map<string, string>();
  for (const [key, value] of Object.entries(tree)) {
    if (typeof value === "string") found.set(prefix + key, value);
    else for (const [path, message] of leaves(value, `${prefix}${key}.`)) found.set(path, message);
  }
  return found;
}

const messagesOf = Object.fromEntries(Object.entries(catalogs).map(([code, tree]) => [code, leaves(tree)]));
const forms = (message: string) => message.split(" | ");
const placeholders = (message: string) => [...new Set([...message.matchAll(/\{(\w+)\}/g)].map((m) => m[1]))].sort();

describe("message catalogs", () => {
  it("have the same key tree in every locale, its sections in the catalog's order", () => {
    const english = [...messagesOf.en!.keys()];
    expect(english.length).toBeGreaterThan(0);
    for (const code of ["ru", "eo"]) expect([...messagesOf[code]!.keys()], code).toStrictEqual(english);
    const sections = Object.keys(en);
    expect(sections.every((name) => sectionOrder.includes(name)), sections.join()).toBe(true);
    expect(sections).toStrictEqual(sectionOrder.filter((name) => sections.includes(name)));
    // A section holds at most two further levels.
    expect(english.filter((key) => key.split(".").length > 4)).toStrictEqual([]);
  });

  it("use the English placeholders in Russian, and none in the debug locale", () => {
    for (const [key, message] of messagesOf.en!) {
      expect(placeholders(messagesOf.ru!.get(key)!), key).toStrictEqual(placeholders(message));
      expect(messagesOf.eo!.get(key), key).toBe(key);
    }
  });

  it("have two or three English plural forms and one | few | many in Russian, four only where zero has its own", () => {
    const fourForms: string[] = [];
    for (const [key, message] of messagesOf.en!) {
      const english = forms(message).length;
      const russian = forms(messagesOf.ru!.get(key)!).length;
      expect(english, key).toBeLessThanOrEqual(3);
      if (russian === 4) fourForms.push(key);
      else expect(russian, key).toBe(english === 1 ? 1 : 3);
    }
    expect(fourForms).toStrictEqual(["app.importDoneDetail"]);
  });

  // The message syntax reads any "|" as the break between plural forms: a shown "|" is written as
  // the literal {'|'}, and a break stands between spaces.
  it("write every shown | as a literal, so that no message is cut at it", () => {
    for (const [code, found] of Object.entries(messagesOf)) {
      for (const [key, message] of found) {
        expect(message.replaceAll(" | ", "").replaceAll("{'|'}", ""), `${code} ${key}`).not.toContain("|");
      }
    }
    const i18n = createI18n({ legacy: false, locale: "en", messages: { en, ru } });
    expect(i18n.global.t("refEntryFormPopover.aliasUnwritable")).toBe(
      "An alias cannot hold “|”, “]” or a line break: the card's #ref[…] marker would break.",
    );
    expect(i18n.global.t("refEntryFormPopover.colorUnwritable", {}, { locale: "ru" })).toBe(
      "Цвет не может содержать «|», «]» или перенос строки: метка #ref[…] карточки сломается.",
    );
  });

  it("compile with the message compiler and carry no markup", () => {
    for (const [code, found] of Object.entries(messagesOf)) {
      for (const [key, message] of found) {
        const errors: string[] = [];
        baseCompile(message, { onError: (error) => void errors.push(error.message) });
        expect(errors, `${code} ${key}`).toStrictEqual([]);
        expect(message, `${code} ${key}`).not.toMatch(/<[a-z/!]/i);
      }
    }
  });

  const sources = import.meta.glob(["/src/**/*.{ts,vue}", "!/src/**/*.test.ts"], {
    query: "?raw",
    import: "default",
    eager: true,
  }) as Record<string, string>;

  it("hold every key the source code looks up", () => {
    const used = new Set<string>();
    for (const text of Object.values(sources)) {
      for (const match of text.matchAll(/\bt\(\s*["'`]([A-Za-z][\w.]*)["'`]/g)) used.add(match[1]!);
    }
    expect(used.size).toBeGreaterThan(0);
    expect([...used].filter((key) => !messagesOf.en!.has(key))).toStrictEqual([]);
  });

  it("reach the page as text only: no component renders markup from a string", () => {
    const rendersMarkup = Object.keys(sources).filter((path) => /v-html|innerHTML/.test(sources[path]!));
    expect(rendersMarkup).toStrictEqual([]);
  });
});

describe("russianPluralRule", () => {
  it("agrees with the Russian plural categories for 0 to 1000, with and without a zero form", () => {
    const categories = new Intl.PluralRules("ru");
    const index = { one: 0, few: 1, many: 2 } as Record<string, number>;
    for (let n = 0; n <= 1000; n++) {
      const expected = index[categories.select(n)]!;
      expect(russianPluralRule(n, 3), String(n)).toBe(expected);
      expect(russianPluralRule(n, 4), String(n)).toBe(n === 0 ? 0 : expected + 1);
    }
  });
});
