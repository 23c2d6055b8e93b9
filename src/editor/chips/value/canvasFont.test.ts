// The canvas font built from a computed style: each longhand in the form the shorthand takes.
import { describe, expect, it } from "vitest";
import { canvasFont, type FontParts } from "./canvasFont";

const plain: FontParts = {
  fontStyle: "normal",
  fontVariant: "normal",
  fontWeight: "400",
  fontStretch: "100%",
  fontSize: "14px",
  fontFamily: '"Segoe UI", Roboto, sans-serif',
};

describe("canvasFont", () => {
  it.each<[string, Partial<FontParts>, string]>([
    ["a plain style leaves out the normal stretch the shorthand refuses", {}, '400 14px "Segoe UI", Roboto, sans-serif'],
    ["a stretch percentage becomes its keyword", { fontStretch: "75%" }, '400 condensed 14px "Segoe UI", Roboto, sans-serif'],
    ["a stretch keyword stays", { fontStretch: "expanded" }, '400 expanded 14px "Segoe UI", Roboto, sans-serif'],
    ["a stretch with no keyword is left out", { fontStretch: "90%" }, '400 14px "Segoe UI", Roboto, sans-serif'],
    ["italic and small caps stay", { fontStyle: "italic", fontVariant: "small-caps" }, 'italic small-caps 400 14px "Segoe UI", Roboto, sans-serif'],
    ["an oblique angle drops its angle", { fontStyle: "oblique 14deg" }, 'oblique 400 14px "Segoe UI", Roboto, sans-serif'],
    ["a variant beyond small caps is left out", { fontVariant: "tabular-nums" }, '400 14px "Segoe UI", Roboto, sans-serif'],
    ["a fractional weight stays", { fontWeight: "550.5" }, '550.5 14px "Segoe UI", Roboto, sans-serif'],
  ])("%s", (_, change, expected) => {
    expect(canvasFont({ ...plain, ...change })).toBe(expected);
  });
});
