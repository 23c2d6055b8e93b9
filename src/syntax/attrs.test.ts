import { describe, expect, it } from "vitest";
import { REF_KEYS, formatRefAttrs, parseRefAttrs, readRelMention, relText } from "./attrs";
import { cases } from "./cases/noteSyntaxCases";

describe("attribute lists", () => {
  it("split items at their first equals sign, trim, skip and let the later item win", () => {
    for (const c of cases.refAttrs) expect({ ...parseRefAttrs(c.payload) }, c.payload).toEqual(c.attrs);
  });

  it("write keys in their fixed order without blanks and without empty values", () => {
    expect(formatRefAttrs({ color: "#89b4fa", alias: "A", extra: "x" }, REF_KEYS)).toBe("alias=A|color=#89b4fa");
    expect(formatRefAttrs({ alias: "", color: "" }, REF_KEYS)).toBe("");
  });

  it("hold keys that are names of object members as ordinary keys", () => {
    const attrs = parseRefAttrs("__proto__=x|constructor=y");
    expect([attrs.__proto__, attrs.constructor]).toEqual(["x", "y"]);
    expect(readRelMention("").id).toBe("");
  });

  it("make a relation title safe for the payload", () => {
    expect(relText(" Q[1]|Q[2] ")).toBe("Q(1)/Q(2)");
    expect(relText("a\r\nb")).toBe("a b");
  });
});
