import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { builtInChecklistStyles, settingsDefaults } from "./settingsDefaults";
import { loadSettings, rememberRecentVault, saveSettings, settingsKey } from "./settingsStore";

const store = (value: unknown) => localStorage.setItem(settingsKey, typeof value === "string" ? value : JSON.stringify(value));
const recent = (n: number) => ({ path: `/vaults/${n}.vault`, label: `Vault ${n}`, lastOpenedAt: n });

describe("loadSettings", () => {
  beforeEach(() => localStorage.clear());

  it("gives the defaults for nothing stored and for text that is no record", () => {
    expect(loadSettings()).toStrictEqual({
      uiScale: 100,
      toolbarScale: 100,
      language: "en",
      expandNewByDefault: false,
      autoCheckpointNewNotesByDefault: true,
      treeActionMode: "leaf",
      desktopLayoutMode: "docked",
      menuStyle: "submenus",
      ribbonSide: "right",
      checklistStatusStyles: {
        "in-progress": { glyph: "◐", color: "#89b4fa" },
        done: { glyph: "✓", color: "#a6e3a1" },
        cancelled: { glyph: "◌", color: "#6c7086" },
        failed: { glyph: "✕", color: "#f38ba8" },
        deferred: { glyph: "→", color: "#fab387" },
      },
      spellcheckEnabled: true,
      workdayStart: "09:00",
      workdayEnd: "18:00",
      kdfTier: "standard",
      recentVaults: [],
    });
    for (const text of ["{not json", "[1, 2]", "42", "null", '"text"']) {
      store(text);
      expect(loadSettings(), text).toStrictEqual(settingsDefaults());
    }
  });

  it("hands out fresh copies of the built-in styles", () => {
    const first = loadSettings();
    first.checklistStatusStyles.done.glyph = "x";
    expect(loadSettings().checklistStatusStyles.done.glyph).toBe("✓");
    expect(builtInChecklistStyles().done.glyph).toBe("✓");
  });

  it("makes the ribbon and the focused layout the defaults on Android", () => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (Linux; ANDROID 14)");
    expect([settingsDefaults().desktopLayoutMode, settingsDefaults().menuStyle]).toStrictEqual(["focused", "ribbon"]);
    vi.restoreAllMocks();
  });

  it("keeps stored and unknown fields, and drops the obsolete spelling language", () => {
    store({ uiScale: 125, language: "ru", futureField: { a: 1 }, spellcheckLanguage: "de_DE" });
    const loaded = loadSettings();
    expect([loaded.uiScale, loaded.language, loaded.futureField]).toStrictEqual([125, "ru", { a: 1 }]);
    expect("spellcheckLanguage" in loaded).toBe(false);
  });

  it("migrates the older list of statuses: forfeited becomes cancelled, other keys go", () => {
    store({
      checklistStatuses: [
        { key: "forfeited", glyph: "  ⊘ ", color: "#123456" },
        { key: "failed", glyph: "   ", color: "#abcdef" },
        { key: "blocked", glyph: "■", color: "#000000" },
        "junk",
      ],
      checklistStatusStyles: { done: { glyph: "☑", color: "#00ff00" } },
    });
    const loaded = loadSettings();
    expect(loaded.checklistStatusStyles).toStrictEqual({
      ...builtInChecklistStyles(),
      done: { glyph: "☑", color: "#00ff00" },
      cancelled: { glyph: "⊘", color: "#123456" },
    });
    expect("checklistStatuses" in loaded).toBe(false);
    saveSettings(loaded);
    expect(localStorage.getItem(settingsKey)).not.toContain("checklistStatuses");
  });

  it("keeps a stored style only when it is valid, and drops statuses it does not know", () => {
    store({
      checklistStatusStyles: {
        done: { glyph: " ", color: "#000" },
        failed: { glyph: "!", color: 7 },
        deferred: { glyph: " » ", color: "#111" },
        blocked: { glyph: "■", color: "#222" },
      },
    });
    expect(loadSettings().checklistStatusStyles).toStrictEqual({
      ...builtInChecklistStyles(),
      deferred: { glyph: "»", color: "#111" },
    });
  });

  it("keeps the first eight valid recent vaults, and none from a value that is no list", () => {
    const cases: [stored: unknown, expected: unknown][] = [
      [undefined, []],
      ["a string", []],
      [[recent(1), { path: "", label: "x", lastOpenedAt: 1 }, { path: "/p", label: 3, lastOpenedAt: 1 }, recent(2)], [recent(1), recent(2)]],
      [Array.from({ length: 9 }, (_, i) => recent(i)), Array.from({ length: 8 }, (_, i) => recent(i))],
    ];
    for (const [recentVaults, expected] of cases) {
      store({ recentVaults });
      expect(loadSettings().recentVaults).toStrictEqual(expected);
    }
  });
});

describe("rememberRecentVault", () => {
  afterEach(() => vi.useRealTimers());

  it("moves a vault opened again to the front and drops the oldest beyond eight", () => {
    vi.useFakeTimers({ now: 1_000 });
    const record = settingsDefaults();
    record.recentVaults = Array.from({ length: 8 }, (_, i) => recent(i));
    rememberRecentVault(record, "/vaults/5.vault", "Five");
    expect(record.recentVaults.map((entry) => entry.path)).toStrictEqual(
      [5, 0, 1, 2, 3, 4, 6, 7].map((n) => `/vaults/${n}.vault`),
    );
    expect(record.recentVaults[0]).toStrictEqual({ path: "/vaults/5.vault", label: "Five", lastOpenedAt: 1_000 });
    rememberRecentVault(record, "/vaults/new.vault", "New");
    expect(record.recentVaults.map((entry) => entry.path)).toStrictEqual(
      ["new", 5, 0, 1, 2, 3, 4, 6].map((n) => `/vaults/${n}.vault`),
    );
  });
});
