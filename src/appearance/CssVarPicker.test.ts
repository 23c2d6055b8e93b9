import { afterEach, describe, expect, it } from "vitest";
import { enableAutoUnmount, mount } from "@vue/test-utils";
import { themeCatalogue } from "../theme/catalogue";
import CssVarPicker from "./CssVarPicker.vue";
import CssVarRow from "./CssVarRow.vue";
import { colourInputValue, computedRgba, glyphPreview, glyphToSend, shownHex } from "./rowControls";

enableAutoUnmount(afterEach);

const entry = (name: string) => themeCatalogue.find((variable) => variable.name === name)!;

describe("the glyph row's input", () => {
  const cases: [string, string | null][] = [
    ["x", "'x'"],
    [" ⋮ ", "'⋮'"],
    ["'", null],
    ['"ab', null],
    ["'ab'", "'ab'"],
    [' "•" ', '"•"'],
    ["", ""],
  ];
  it.each(cases)("%j sends %j", (typed, sent) => {
    expect(glyphToSend(typed)).toBe(sent);
  });

  it("previews the glyph without its quotes", () => {
    expect(["'▾'", '"•"', "''", "plain"].map(glyphPreview)).toStrictEqual(["▾", "•", "", "plain"]);
  });

  it("stores what it sends through the row, and nothing for a lone opening quote", async () => {
    const wrapper = mount(CssVarRow, { props: { entry: entry("--splitbar-glyph"), value: "''", overridden: false } });
    await wrapper.get(".css-var-row__glyph").setValue("'");
    await wrapper.get(".css-var-row__glyph").setValue("x");
    expect(wrapper.emitted("change")).toStrictEqual([["--splitbar-glyph", "'x'"]]);
  });
});

describe("the colour row's input", () => {
  it("shows six hex digits as they are, doubles three, and falls back to the default's", () => {
    expect(colourInputValue("#89B4FA", "#000")).toBe("#89B4FA");
    expect(colourInputValue(" #abc ", "#000")).toBe("#aabbcc");
    expect(colourInputValue("not a colour", "#123")).toBe("#112233");
    expect(colourInputValue("not a colour", "neither")).toBe("#000000");
  });

  // The engine answers a mix of colours in the color(srgb …) form.
  it.each<[string, string | null]>([
    ["rgb(137, 180, 250)", "#89b4fa"],
    ["rgba(137, 180, 250, 1)", "#89b4fa"],
    ["color(srgb 0.537 0.706 0.98)", "#89b4fa"],
    ["color(srgb 0.2 0.4 0.6 / 1)", "#336699"],
    ["rgba(0, 0, 0, 0)", "#1e1e2e"],
    ["color(srgb 1 1 1 / 50%)", "#8f8f97"],
    ["color(srgb 1 1 1 / 0.5)", "#8f8f97"],
    ["transparent", null],
  ])("reads the computed %s as %s over the dark ground", (computed, shown) => {
    const colour = computedRgba(computed);
    expect(colour === null ? null : shownHex(colour, [30, 30, 46, 1])).toBe(shown);
  });
});

describe("the font-family row", () => {
  const family = (value: string, overridden = true) =>
    mount(CssVarRow, { props: { entry: entry("--font-editor-body"), value, overridden } });

  it("shows a named stack whatever its quotes, else Custom with a text field", () => {
    expect((family('Georgia, "Times New Roman", Times, serif').get("select").element as HTMLSelectElement).value).toBe(
      "Georgia, 'Times New Roman', Times, serif",
    );
    const own = family("'Fira Code', monospace");
    expect((own.get("select").element as HTMLSelectElement).value).toBe("custom");
    expect((own.get("input[type=text]").element as HTMLInputElement).value).toBe("'Fira Code', monospace");
  });

  it("keeps the text field after choosing Custom until the override is reset", async () => {
    const wrapper = family("inherit");
    expect(wrapper.find("input[type=text]").exists()).toBe(false);
    await wrapper.get("select").setValue("custom");
    expect(wrapper.emitted("change")).toBeUndefined();
    await wrapper.get("input[type=text]").setValue("Inter");
    expect(wrapper.emitted("change")).toStrictEqual([["--font-editor-body", "Inter"]]);
    await wrapper.setProps({ value: "inherit" });
    expect(wrapper.find("input[type=text]").exists()).toBe(true);
    await wrapper.get(".css-var-row__reset").trigger("click");
    expect(wrapper.emitted("reset")).toStrictEqual([["--font-editor-body"]]);
    await wrapper.setProps({ overridden: false });
    expect(wrapper.find("input[type=text]").exists()).toBe(false);
    await wrapper.get("select").setValue("Verdana, Geneva, sans-serif");
    expect(wrapper.emitted("change")!.at(-1)).toStrictEqual(["--font-editor-body", "Verdana, Geneva, sans-serif"]);
  });
});

describe("the variable picker", () => {
  it("lists the groups closed and their subgroups open, in the catalogue's order", () => {
    const wrapper = mount(CssVarPicker, { props: { overrides: {} } });
    const groups = wrapper.findAll(".css-var-picker__group");
    const expected = [...new Set(themeCatalogue.map((variable) => variable.group))];
    expect(groups.map((group) => group.get(".css-var-picker__group-title").text())).toStrictEqual(expected);
    expect(groups.some((group) => group.attributes("open") !== undefined)).toBe(false);
    const subgroups = wrapper.findAll(".css-var-picker__subgroup");
    expect(subgroups.map((subgroup) => subgroup.get("summary").text())).toContain("Heading 1");
    expect(subgroups.every((subgroup) => subgroup.attributes("open") !== undefined)).toBe(true);
    expect(wrapper.findAll(".css-var-row")).toHaveLength(themeCatalogue.length);
  });

  it("offers a reset only on overridden rows and passes changes and resets on", async () => {
    const wrapper = mount(CssVarPicker, { props: { overrides: { "--border-width": "2px" } } });
    const row = (name: string) => wrapper.get(`.css-var-row[data-name="${name}"]`);
    expect(wrapper.findAll(".css-var-row__reset")).toHaveLength(1);
    expect(row("--border-width").find(".css-var-row__reset").exists()).toBe(true);
    await row("--border-width").get(".css-var-row__reset").trigger("click");
    await row("--font-size-editor").get("input").setValue("1.2rem");
    expect(wrapper.emitted("reset")).toStrictEqual([["--border-width"]]);
    expect(wrapper.emitted("change")).toStrictEqual([["--font-size-editor", "1.2rem"]]);
  });
});
