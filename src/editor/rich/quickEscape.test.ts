// The quickened escaping writes every text as the writer's own escaping does: texts of the
// characters that Markdown reads as syntax, in the places where their escaping differs.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { Nodes, PhrasingContent, Root } from "mdast";
import { defaultHandlers, toMarkdown } from "mdast-util-to-markdown";
import { quickEscaping } from "./quickEscape";

const characters = [..."ab _*#-+=`~[]()<>!\\&|:.1\n\t"];
const text = fc.array(fc.constantFrom(...characters), { maxLength: 12 }).map((picked) => picked.join(""));
const words = (value: string): PhrasingContent[] => [{ type: "text", value }];
const phrasing = fc.oneof(
  text.map((value): PhrasingContent => ({ type: "text", value })),
  fc.tuple(text, text).map(([value, url]): PhrasingContent => ({ type: "link", url, children: words(value) })),
  text.map((value): PhrasingContent => ({ type: "emphasis", children: words(value) })),
  text.map((value): PhrasingContent => ({ type: "inlineCode", value })),
);
const inline = fc.array(phrasing, { minLength: 1, maxLength: 4 });
// A paragraph, a heading, a list item and a quote: the escaping differs at line starts and in each.
const block = fc.oneof(
  inline.map((children): Nodes => ({ type: "paragraph", children })),
  inline.map((children): Nodes => ({ type: "heading", depth: 2, children })),
  inline.map((children): Nodes => ({ type: "list", children: [{ type: "listItem", children: [{ type: "paragraph", children }] }] })),
  inline.map((children): Nodes => ({ type: "blockquote", children: [{ type: "paragraph", children }] })),
);

describe("quickened escaping", () => {
  it("writes every text as the writer's own escaping does", () => {
    const handlers = { text: quickEscaping(defaultHandlers.text) };
    fc.assert(
      fc.property(fc.array(block, { minLength: 1, maxLength: 4 }), (children) => {
        const root = { type: "root", children } as Root;
        expect(toMarkdown(root, { handlers })).toBe(toMarkdown(root));
      }),
      { numRuns: 2000 },
    );
  });
});
