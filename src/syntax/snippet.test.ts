import { describe, expect, it } from "vitest";
import { topLevelBlocks } from "./cases/markdown";
import { cases } from "./cases/noteSyntaxCases";
import { type MdNode, plainText } from "./mdast";
import { type SnippetItem, fillBlanks, readSnippetContainers, snippetBlanks, snippetCopyText } from "./snippet";

function show(node: MdNode): string {
  return node.type === "paragraph" ? `p:${plainText(node)}` : node.type;
}

function shown(item: SnippetItem): string {
  return item.kind === "block" ? show(item.node) : `snippet(${item.content.map(show).join("|")})`;
}

describe("snippet containers", () => {
  it("are recognised in top-level paragraphs only", () => {
    for (const c of cases.snippets) expect(readSnippetContainers(topLevelBlocks(c.text)).map(shown), c.name).toEqual(c.items);
  });

  it("leave a note without containers block for block as it was", () => {
    const blocks = topLevelBlocks("a\n\n- b\n\n:::x");
    expect(readSnippetContainers(blocks)).toEqual(blocks.map((node) => ({ kind: "block", node })));
  });
});

describe("snippet blanks", () => {
  it("are named once each, the first label counting", () => {
    for (const c of cases.blanks) expect(snippetBlanks(c.text), c.text).toEqual(c.blanks);
  });

  it("are filled with their values, an empty or missing value giving nothing", () => {
    expect(fillBlanks("Dear {{me:Your name}}, order {{order_id}} {{x}}.", { me: "Ann", order_id: "" })).toBe("Dear Ann, order  .");
    expect(fillBlanks("{{constructor}}", {})).toBe("");
  });
});

describe("snippet copies", () => {
  it("keep code blocks as they stand and fill the blanks of every other block", () => {
    const [container] = readSnippetContainers(topLevelBlocks("::: snippet\n\nHi {{me:Name}}\nsee *you*\n\n```\necho {{me}}\n```\n\n- {{me}}\n\n:::"));
    expect(container?.kind).toBe("snippet");
    if (container?.kind !== "snippet") return;
    expect(snippetCopyText(container.content, { me: "Ann" })).toBe("Hi Ann\nsee you\n\necho {{me}}\n\nAnn");
  });
});
