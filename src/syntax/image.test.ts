import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { topLevelBlocks } from "./cases/markdown";
import { cases } from "./cases/noteSyntaxCases";
import { type ImageBlock, blobIdOf, readImageBlock, writeImageBlock } from "./image";

describe("image blocks", () => {
  it("are paragraphs holding one image, the layout in the description", () => {
    for (const c of cases.images) expect(readImageBlock(topLevelBlocks(c.text)[0]!), c.text).toEqual(c.block);
  });

  it("are written with the ratio to two decimals", () => {
    for (const c of cases.images) if (c.block && c.written) expect(writeImageBlock(c.block), c.text).toBe(c.written);
  });

  it("name a blob only by 32 lower-case hex digits", () => {
    expect(blobIdOf("tsl-blob:0123456789abcdef0123456789abcdef")).toBe("0123456789abcdef0123456789abcdef");
    expect(blobIdOf("tsl-blob:0123456789ABCDEF0123456789abcdef")).toBeNull();
    expect(blobIdOf("https://example.com/a.png")).toBeNull();
  });

  it("read back what was written, whatever the caption and address hold", () => {
    const block = fc.record({
      ratio: fc.integer({ min: 1, max: 400 }).map((r) => r / 100),
      align: fc.constantFrom("left" as const, "center" as const, "right" as const),
      src: fc.oneof(
        fc.stringMatching(/^[0-9a-f]{32}$/).map((id) => `tsl-blob:${id}`),
        fc.stringMatching(/^https:\/\/example\.com\/[a-z ()]{1,10}\.png$/),
      ),
      caption: fc.string({ unit: fc.constantFrom("a", " ", '"', "\\", "&", "*", "(", ")", "é", "amp;"), maxLength: 12 }).map((s) => s.trim()),
    });
    fc.assert(
      fc.property(block, (value: ImageBlock) => {
        expect(readImageBlock(topLevelBlocks(writeImageBlock(value))[0]!)).toEqual(value);
      }),
    );
  });
});
