// The stylesheet's root block, written from the catalogue at build time, so that the defaults the
// page is drawn with and the defaults the appearance picker shows cannot differ.
import type { ThemeVariable } from "./catalogue";

/** ":root {" with one line per catalogue variable and per root-only variable, then "}". */
export function rootBlockCss(catalogue: readonly ThemeVariable[], rootOnly: readonly { name: string; value: string }[]): string {
  const lines = [
    ...catalogue.map((variable) => `  ${variable.name}: ${variable.defaultValue};`),
    ...rootOnly.map((variable) => `  ${variable.name}: ${variable.value};`),
  ];
  return `:root {\n${lines.join("\n")}\n}\n`;
}
