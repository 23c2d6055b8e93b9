import { afterEach, describe, expect, it, vi } from "vitest";
import en from "./locales/en.json";
import { createLocaleLoader, switchLocale, type CatalogModule } from "./localeLoader";
import { messages, t } from "./messages";

function fakeTarget() {
  return { locale: { value: "en" }, catalogs: new Map<string, unknown>(), setLocaleMessage(code: string, catalog: unknown) { this.catalogs.set(code, catalog); } };
}

describe("createLocaleLoader", () => {
  afterEach(() => vi.restoreAllMocks());

  it("loads a locale's module once and switches back to a loaded one at once", async () => {
    const load = vi.fn(async (): Promise<CatalogModule> => ({ default: en }));
    const target = fakeTarget();
    const loader = createLocaleLoader({ ru: load }, target);
    await loader.switchLocale("ru");
    await loader.switchLocale("ru");
    await loader.switchLocale("en");
    expect([load.mock.calls.length, target.locale.value, [...loader.loaded]]).toStrictEqual([1, "en", ["en", "ru"]]);
  });

  it("leaves the locale as it was when a module fails to load, and tries again on the next pick", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const load = vi.fn<() => Promise<CatalogModule>>().mockRejectedValueOnce(new Error("offline"));
    load.mockResolvedValue({ default: en });
    const target = fakeTarget();
    const loader = createLocaleLoader({ ru: load }, target);
    await loader.switchLocale("ru");
    expect([target.locale.value, loader.loaded.has("ru")]).toStrictEqual(["en", false]);
    expect(error).toHaveBeenCalledWith('Failed to load locale "ru":', new Error("offline"));
    await loader.switchLocale("ru");
    expect([target.locale.value, load.mock.calls.length]).toStrictEqual(["ru", 2]);
  });

  it("changes nothing for a code it cannot load, inherited names included", async () => {
    const target = fakeTarget();
    const loader = createLocaleLoader({}, target);
    for (const code of ["xx", "constructor", "toString"]) await loader.switchLocale(code);
    expect(target.locale.value).toBe("en");
  });

  it("lets the newest pick win over a slower load", async () => {
    let finish!: (module: CatalogModule) => void;
    const target = fakeTarget();
    const loader = createLocaleLoader({ ru: () => new Promise((resolve) => (finish = resolve)) }, target);
    const slow = loader.switchLocale("ru");
    await loader.switchLocale("en");
    finish({ default: en });
    await slow;
    expect([target.locale.value, loader.loaded.has("ru")]).toStrictEqual(["en", true]);
  });
});

describe("messages", () => {
  afterEach(() => (messages.global.locale.value = "en"));

  it("picks English plural forms by count", () => {
    expect([0, 1, 2].map((n) => t("sync.indicator.changes", { n }, n))).toStrictEqual(["0 changes", "1 change", "2 changes"]);
    expect([0, 1, 2].map((n) => t("app.exportDoneDetail", { root: "/out", n }, n))).toStrictEqual([
      "Written to /out — no attachments.",
      "Written to /out, with 1 attachment.",
      "Written to /out, with 2 attachments.",
    ]);
  });

  it("picks Russian forms one, few and many, with the zero form where a message has one", async () => {
    await switchLocale("ru");
    const counts = [1, 2, 5, 11, 21, 22, 112];
    expect(counts.map((n) => t("sync.indicator.changes", { n }, n))).toStrictEqual([
      "1 изменение",
      "2 изменения",
      "5 изменений",
      "11 изменений",
      "21 изменение",
      "22 изменения",
      "112 изменений",
    ]);
    expect([0, 1, 3, 5].map((n) => t("app.importDoneDetail", { n }, n))).toStrictEqual([
      "Предупреждений нет — подробности в заметке-отчёте.",
      "1 предупреждение — см. заметку-отчёт.",
      "3 предупреждения — см. заметку-отчёт.",
      "5 предупреждений — см. заметку-отчёт.",
    ]);
    expect(t("sync.pairing.hold.waiting", { secs: 42 }, 42)).toBe("Ждём устройство. Код истечёт через 42 секунды.");
  });

  it("shows every key as its path in the debug locale, whatever the count", async () => {
    await switchLocale("eo");
    expect(t("settings.language.label")).toBe("settings.language.label");
    expect([0, 1, 5].map((n) => t("sync.status.neverSynced", { n }, n))).toStrictEqual(
      Array(3).fill("sync.status.neverSynced"),
    );
  });

  it("falls back to English for a key a locale lacks, and to the key itself for one no locale has", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    messages.global.setLocaleMessage("xx", {} as never);
    messages.global.locale.value = "xx";
    expect([t("confirmDialog.confirm"), t("no.such.key")]).toStrictEqual(["OK", "no.such.key"]);
    vi.restoreAllMocks();
  });

  it("keeps line breaks and gives parameters back as the text they are, never as markup", () => {
    const path = "/home/a&b/<img src=x onerror=alert(1)>.vault";
    const text = t("app.removeOriginalEncrypted", { path });
    expect(text.split("\n\n")).toHaveLength(4);
    expect(text.split("\n\n")[1]).toBe(path);
  });
});
