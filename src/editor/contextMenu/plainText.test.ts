import { describe, expect, it } from "vitest";
import { copyAsFormat, plainTextOf } from "./plainText";

describe("plain text of Markdown", () => {
  it.each([
    ["Buy milk #tag[shop] +num[2]", "Buy milk [shop] [2]"],
    ["see @rel[id=0123456789abcdef0123456789abcdef|title=Plans]", "see [Plans]"],
    ["@rel[id=0123456789abcdef0123456789abcdef]", "[]"],
    ["#tag\\[shop]", "[shop]"],
    ["!when[2024-05-01] !status[done]", "!when[2024-05-01] !status[done]"],
    ["=sum[a] +tnum[1h] =tsum[x] =plan[p] !deadline[2024-01-02] @ref[al] @secret[s1]", "[a] [1h] [x] [p] [2024-01-02] [al] [s1]"],
    ["**bold** #ref[alias=a] [link](https://x.org)", "**bold** #ref[alias=a] [link](https://x.org)"],
  ])("of %j is %j", (markdown, plain) => {
    expect(plainTextOf(markdown)).toBe(plain);
  });

  it("is the only copy format", () => {
    expect(copyAsFormat("#tag[a]", "plain-text")).toBe("[a]");
    expect(copyAsFormat("#tag[a]", "html")).toBeNull();
  });
});
