import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { topLevelBlocks } from "./cases/markdown";
import { escapeMarkdownText } from "./escape";
import { plainText } from "./mdast";

describe("Markdown text escapes", () => {
  // Not near URLs: GFM keeps a backslash that follows a literal autolink as part of its address.
  it("read back as one paragraph of the same text", () => {
    const unit = fc.constantFrom("a", " ", "*", "_", "[", "]", "#", "=", "-", "+", ">", "1", ".", ")", "`", "<", "&", "!", "~", "|", "\\", "{", "}", ":");
    const line = fc.string({ unit, minLength: 1, maxLength: 20 }).map((s) => s.trim()).filter((s) => s !== "");
    fc.assert(
      fc.property(fc.array(line, { minLength: 1, maxLength: 3 }), (lines) => {
        const text = lines.join("\n");
        const blocks = topLevelBlocks(escapeMarkdownText(text));
        expect(blocks.map((b) => b.type)).toEqual(["paragraph"]);
        expect(plainText(blocks[0]!)).toBe(text);
      }),
      { numRuns: 1000 },
    );
  });

  it("write snippet blanks as they stand and escape the rest", () => {
    expect(escapeMarkdownText("{{order_id}} and {{me:Your name}} for *x*")).toBe("{{order_id}} and {{me:Your name}} for \\*x\\*");
    expect(escapeMarkdownText("#tag[Ops]")).toBe("\\#tag\\[Ops\\]");
    expect(escapeMarkdownText("2. item")).toBe("2\\. item");
  });
});
