import { describe, expect, it } from "vitest";
import { colourLiterals, undeclaredVariables } from "../testing/styleAudit";
import { rootOnlyVariables, runtimeVariables, themeCatalogue } from "./catalogue";
import { rootBlockCss } from "./rootBlock";

// The built screens: every source but the tests (whose samples hold faults on purpose).
const sources = import.meta.glob(["/src/**/*.{ts,vue,css}", "!/src/**/*.test.ts"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

const allowed = new Set<string>([
  ...themeCatalogue.map((variable) => variable.name),
  ...rootOnlyVariables.map((variable) => variable.name),
  ...runtimeVariables,
]);

describe("the theme catalogue", () => {
  it("has 63 variables of the seven types, each named once", () => {
    const types: Record<string, number> = {};
    for (const variable of themeCatalogue) types[variable.type] = (types[variable.type] ?? 0) + 1;
    expect(themeCatalogue).toHaveLength(63);
    expect(types).toStrictEqual({ color: 35, text: 9, "font-size": 7, "font-weight": 4, glyph: 4, "font-family": 2, number: 2 });
    expect(new Set(themeCatalogue.map((variable) => variable.name)).size).toBe(63);
    expect(themeCatalogue.every((variable) => variable.description !== "" && variable.group !== "")).toBe(true);
  });

  it("keeps the groups together in the picker's order", () => {
    const order = [...new Set(themeCatalogue.map((variable) => `${variable.group}/${variable.subgroup}`))];
    expect(order).toStrictEqual([
      "Backgrounds/",
      "Buttons & toggles/",
      "Borders & separators/",
      "Accent / interactive/",
      "Text/",
      "Status/",
      "Main Toolbar/",
      "Split bar/",
      "Notes Tree/",
      "Notes Panel/Body text",
      "Notes Panel/Collapsible sections",
      "Notes Panel/Heading 1",
      "Notes Panel/Heading 2",
      "Notes Panel/Heading 3",
      "Notes Panel/Headings 4-6",
      "Notes Panel/Inline code",
      "Notes Panel/Toolbar & header",
    ]);
  });

  it("gives the root block one line per variable with its default, then the pop-up level", () => {
    const lines = rootBlockCss(themeCatalogue, rootOnlyVariables).split("\n");
    expect(lines[0]).toBe(":root {");
    expect(lines.slice(1, 64)).toStrictEqual(themeCatalogue.map((v) => `  ${v.name}: ${v.defaultValue};`));
    expect(lines.slice(64)).toStrictEqual(["  --z-popups: 1400;", "}", ""]);
    expect(rootOnlyVariables.map((v) => v.name)).toStrictEqual(["--z-popups"]);
  });

  it("draws the default dark theme", () => {
    const defaults = Object.fromEntries(themeCatalogue.map((v) => [v.name, v.defaultValue]));
    expect(defaults["--color-bg-notes-panel"]).toBe("#1e1e2e");
    expect(defaults["--color-text-primary"]).toBe("#cdd6f4");
    expect(defaults["--color-accent"]).toBe("#89b4fa");
  });
});

describe("the built screens", () => {
  it("are read from the sources", () => {
    expect(Object.keys(sources).filter((path) => path.endsWith(".vue")).length).toBeGreaterThan(20);
    expect(Object.keys(sources)).toContain("/src/theme/global.css");
  });

  it("use only theme variables that the root block declares or the page sets", () => {
    const found = Object.entries(sources).flatMap(([file, text]) => undeclaredVariables(file, text, allowed));
    expect(found).toStrictEqual([]);
  });

  it("take every colour from the theme: no colour literal in a component or stylesheet", () => {
    const found = Object.entries(sources).flatMap(([file, text]) => colourLiterals(file, text));
    expect(found).toStrictEqual([]);
  });

  it("set every variable the page sets at run time", () => {
    for (const name of runtimeVariables) {
      const sets = (text: string) => text.includes(`setProperty("${name}"`) || text.includes(`"${name}":`);
      expect(Object.values(sources).some(sets), name).toBe(true);
    }
  });
});

describe("the style audit", () => {
  const bad = [
    "<template>",
    '  <div style="color: white" :style="{ color: props.color }" class="red" />',
    "</template>",
    "<style scoped>",
    "/* background: #ffffff; in a comment counts for nothing */",
    ".red:hover {",
    "  color: #f38ba8;",
    "  box-shadow: 0 4px 16px rgb(0 0 0 / 35%);",
    "  border: 1px solid var(--color-border, #45475a);",
    "  background: var(--color-bg-popover);",
    "}",
    "@keyframes pulse { from { background: hsl(0 0% 0%); } to { background: transparent; } }",
    "</style>",
  ].join("\n");

  it("finds each colour literal with its line", () => {
    expect(colourLiterals("/src/Bad.vue", bad)).toStrictEqual([
      { file: "/src/Bad.vue", line: 2, text: "white" },
      { file: "/src/Bad.vue", line: 7, text: "#f38ba8" },
      { file: "/src/Bad.vue", line: 8, text: "rgb(" },
      { file: "/src/Bad.vue", line: 9, text: "#45475a" },
      { file: "/src/Bad.vue", line: 12, text: "hsl(" },
    ]);
  });

  it("finds each variable the root block does not declare", () => {
    expect(undeclaredVariables("/src/Bad.vue", bad, allowed)).toStrictEqual([
      { file: "/src/Bad.vue", line: 10, text: "--color-bg-popover" },
    ]);
  });

  it("passes colours mixed from theme variables, transparent and the current colour", () => {
    const good = ".x { background: color-mix(in srgb, var(--color-accent) 30%, transparent); color: currentColor; }";
    expect(colourLiterals("/src/good.css", good)).toStrictEqual([]);
    expect(undeclaredVariables("/src/good.css", good, allowed)).toStrictEqual([]);
    expect(colourLiterals("/src/notAStylesheet.ts", "const red = '#ff0000';")).toStrictEqual([]);
  });
});
