import { describe, expect, it } from "vitest";
import { parseTemplateFields } from "./templateFields";

describe("a template's fields text", () => {
  it.each([
    ["", { fields: [], reserved: null }],
    [" Phone , ,Email,Phone,", { fields: ["Phone", "Email", "Phone"], reserved: null }],
    ["Phone, notes, Alias", { fields: [], reserved: "notes" }],
    ["  NOTES  ", { fields: [], reserved: "NOTES" }],
    ["Nickname, Tagline", { fields: ["Nickname", "Tagline"], reserved: null }],
  ])("%j reads as %j", (text, expected) => {
    expect(parseTemplateFields(text)).toStrictEqual(expected);
  });
});
