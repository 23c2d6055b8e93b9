import { describe, expect, it } from "vitest";
import { cases } from "./cases/noteSyntaxCases";
import { collectSecretRefs, formatSecretFields, parseSecretRef, readSecretFields, substituteSecrets } from "./secret";

describe("secret attribute lists", () => {
  it("read the four keys percent-decoded, with the defaults and malformed escapes kept", () => {
    for (const c of cases.secrets) expect(readSecretFields(c.payload), c.payload).toEqual(c.fields);
  });

  it("make a reference only with an entry and a field", () => {
    for (const c of cases.secrets) expect(parseSecretRef(c.payload) !== null, c.payload).toBe(c.complete);
  });

  it("write all four keys in order, each value percent-encoded", () => {
    for (const c of cases.secrets) expect(formatSecretFields(readSecretFields(c.payload)), c.payload).toBe(c.written);
  });

  it("write a lone surrogate as the replacement character instead of failing", () => {
    const ref = { provider: "keepasshttp", vault: "KeePass", entry: "a\uD800b", field: "password" };
    expect(readSecretFields(formatSecretFields(ref)).entry).toBe("a\uFFFDb");
  });
});

describe("formatSecretFields", () => {
  // Characters the Markdown writer or the marker grammar would take are encoded and read back.
  const values = ["a;b", "_old_", "a*b*", "~x~", "50%", "Personal/Banking", "x]y", "é ü"];
  it.each(values)("round-trips %j through the stored payload", (entry) => {
    const written = formatSecretFields({ provider: "keepasshttp", vault: "KeePass", entry, field: "login" });
    expect(written).not.toMatch(/[*_~\]]/);
    expect(readSecretFields(written).entry).toBe(entry);
  });

  it('writes ";" as "%3B"', () => {
    expect(formatSecretFields({ provider: "keepasshttp", vault: "KeePass", entry: "a;b", field: "password" })).toBe(
      "provider=keepasshttp;vault=KeePass;entry=a%3Bb;field=password",
    );
  });
});

describe("copy with secrets", () => {
  const text =
    "user @secret[entry=site;field=login] pass @secret\\[entry=site;field=password] again @secret[entry=site;field=login] " +
    "bad @secret[entry=x] other @secret[entry=gone;field=password]";

  it("collects each entry and field once, in order, skipping references without both", () => {
    expect(collectSecretRefs(text)).toStrictEqual([
      { entry: "site", field: "login" },
      { entry: "site", field: "password" },
      { entry: "gone", field: "password" },
    ]);
  });

  it("puts every answered value in and marks the others unavailable", () => {
    const resolved = [
      { entry: "site", field: "login", value: "alice" },
      { entry: "site", field: "password", value: "s3cret" },
      { entry: "gone", field: "password", value: null },
    ];
    expect(substituteSecrets(text, resolved)).toBe(
      "user alice pass s3cret again alice bad @secret[entry=x] other [secret unavailable: gone/password]",
    );
  });

  it("leaves a text whose references lack an entry or a field unchanged", () => {
    const only = "a @secret[field=login] b @secret[entry=x;field=]";
    expect(collectSecretRefs(only)).toStrictEqual([]);
    expect(substituteSecrets(only, [])).toBe(only);
  });
});
