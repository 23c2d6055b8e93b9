import { describe, expect, it } from "vitest";
import { builtInChecklistStyles } from "../settings/settingsDefaults";
import { themeCatalogue, type ThemeVariableType } from "../theme/catalogue";
import { isValidCssValue, parseAppearance, presetOverrides, stepScale, toolbarScaleBounds, uiScaleBounds } from "./appearanceModel";

describe("a theme value's check", () => {
  const cases: [ThemeVariableType, string, boolean][] = [
    ["color", " #89b4fa ", true],
    ["color", "#abc", true],
    ["color", "rgba(10, 20, 30, 0.5)", true],
    ["color", "hsl(210, 50%, 40%)", true],
    ["color", "RebeccaPurple", true],
    ["color", "color-mix(in srgb, red 30%, blue)", false],
    ["color", "red; background: url(x)", false],
    ["color", "#fff /* c */", false],
    ["color", "expression(alert(1))", false],
    ["color", "", false],
    ["color", `#${"a".repeat(201)}`, false],
    ["font-size", "1.25rem", true],
    ["font-size", "-.5em", true],
    ["font-size", "12 px", false],
    ["text", "4px", true],
    ["number", "0", true],
    ["number", "calc(1px + 2px)", false],
    ["font-weight", "600", true],
    ["font-weight", "650", false],
    ["font-family", "'Fira Code', \"DejaVu Sans\", monospace", true],
    ["font-family", "Fira_Code", false],
    ["glyph", "'⋮'", true],
    ["glyph", '""', true],
    ["glyph", "'12345678'", true],
    ["glyph", "'123456789'", false],
    ["glyph", "'it's'", false],
    ["glyph", "⋮", false],
    ["glyph", "'a@b'", false],
  ];
  it.each(cases)("%s %j is %s", (type, value, valid) => {
    expect(isValidCssValue({ type }, value)).toBe(valid);
  });

  it("refuses a type it does not know", () => {
    expect(isValidCssValue({ type: "url" as ThemeVariableType }, "4px")).toBe(false);
  });
});

describe("the presets", () => {
  it("are the defaults for mocha and 32 valid colours of the catalogue for latte", () => {
    expect(presetOverrides("mocha")).toStrictEqual({});
    const latte = Object.entries(presetOverrides("latte"));
    expect(latte).toHaveLength(32);
    for (const [name, value] of latte) {
      const entry = themeCatalogue.find((variable) => variable.name === name);
      expect(entry?.type, name).toBe("color");
      expect(isValidCssValue(entry!, value), name).toBe(true);
    }
  });

  it("hand out a fresh record each time", () => {
    presetOverrides("latte")["--color-accent"] = "red";
    expect(presetOverrides("latte")["--color-accent"]).toBe("#1e66f5");
  });
});

describe("the scale steppers", () => {
  const walk = (start: number, bounds: typeof uiScaleBounds | typeof toolbarScaleBounds, direction: -1 | 1) => {
    const seen = [start];
    for (let i = 0; i < 10; i++) seen.push(stepScale(seen.at(-1)!, bounds, direction));
    return [...new Set(seen)];
  };

  it("step the UI scale by 25 within 75..150 and the toolbar scale by 10 within 80..130", () => {
    expect(walk(75, uiScaleBounds, 1)).toStrictEqual([75, 100, 125, 150]);
    expect(walk(150, uiScaleBounds, -1)).toStrictEqual([150, 125, 100, 75]);
    expect(walk(80, toolbarScaleBounds, 1)).toStrictEqual([80, 90, 100, 110, 120, 130]);
    expect(walk(130, toolbarScaleBounds, -1)).toStrictEqual([130, 120, 110, 100, 90, 80]);
  });

  it("never step past a bound from a value off the steps", () => {
    expect(stepScale(140, uiScaleBounds, 1)).toBe(150);
    expect(stepScale(85, uiScaleBounds, -1)).toBe(75);
    expect(stepScale(125, toolbarScaleBounds, 1)).toBe(130);
  });
});

describe("an imported appearance", () => {
  const base = { version: 1, uiScale: 100, cssOverrides: {} };

  it("needs a numeric uiScale and a record of overrides", () => {
    for (const bad of [null, [], "text", { ...base, uiScale: "100" }, { uiScale: 100 }, { ...base, cssOverrides: [] }]) {
      expect(parseAppearance(bad), JSON.stringify(bad)).toBeNull();
    }
  });

  it("loses exactly the overrides with url( or @, unknown names, other colour functions and non-text values", () => {
    const parsed = parseAppearance({
      ...base,
      cssOverrides: {
        "--color-accent": "  #ff0000 ",
        "--color-border": "url(https://example.invalid/x.png)",
        "--color-error": "@import 'x'",
        "--color-success": "hwb(120 10% 10%)",
        "--color-bogus": "#000000",
        "--font-size-editor": 12,
        "--chevron-expanded": "'▼'",
        "--font-weight-bold": "800",
      },
    });
    expect(parsed?.cssOverrides).toStrictEqual({ "--color-accent": "#ff0000", "--chevron-expanded": "'▼'", "--font-weight-bold": "800" });
  });

  it("holds uiScale to 75..150 and keeps a toolbarScale only from 80 to 130", () => {
    const cases: [number, unknown, number, number | undefined][] = [
      [110, 90, 110, 90],
      [2000, 130, 150, 130],
      [1, 80, 75, 80],
      [-50, 140, 75, undefined],
      [100, 79, 100, undefined],
      [100, 131, 100, undefined],
      [100, Number.NaN, 100, undefined],
      [100, "100", 100, undefined],
    ];
    for (const [uiScale, toolbarScale, expectedUi, expectedToolbar] of cases) {
      const parsed = parseAppearance({ ...base, uiScale, toolbarScale });
      expect([parsed?.uiScale, parsed?.toolbarScale], `${uiScale} ${String(toolbarScale)}`).toStrictEqual([expectedUi, expectedToolbar]);
    }
  });

  it("takes each status style only when its glyph is one or two plain characters and its colour a colour", () => {
    const parsed = parseAppearance({
      ...base,
      checklistStatusStyles: {
        "in-progress": { glyph: " ⏳ ", color: " #123456 " },
        done: { glyph: "<b", color: "#00ff00" },
        cancelled: { glyph: "abc", color: "#00ff00" },
        failed: { glyph: "x", color: "url(x)" },
        deferred: { glyph: "»", color: 7 },
      },
    });
    expect(parsed?.checklistStatusStyles).toStrictEqual({ ...builtInChecklistStyles(), "in-progress": { glyph: "⏳", color: "#123456" } });
    expect(parseAppearance({ ...base, checklistStatusStyles: [] })?.checklistStatusStyles).toBeUndefined();
  });
});
