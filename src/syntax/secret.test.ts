import { describe, expect, it } from "vitest";
import { cases } from "./cases/noteSyntaxCases";
import { formatSecretAttrs, parseSecretRef, readSecretFields } from "./secret";

describe("secret attribute lists", () => {
  it("read the four keys percent-decoded, with the defaults and malformed escapes kept", () => {
    for (const c of cases.secrets) expect(readSecretFields(c.payload), c.payload).toEqual(c.fields);
  });

  it("make a reference only with an entry and a field", () => {
    for (const c of cases.secrets) expect(parseSecretRef(c.payload) !== null, c.payload).toBe(c.complete);
  });

  it("write all four keys in order, each value percent-encoded", () => {
    for (const c of cases.secrets) expect(formatSecretAttrs(readSecretFields(c.payload)), c.payload).toBe(c.written);
  });

  it("write a lone surrogate as the replacement character instead of failing", () => {
    const ref = { provider: "keepasshttp", vault: "KeePass", entry: "a\uD800b", field: "password" };
    expect(readSecretFields(formatSecretAttrs(ref)).entry).toBe("a\uFFFDb");
  });
});
