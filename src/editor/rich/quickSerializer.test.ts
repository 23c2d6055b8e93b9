// The quicker writer writes every document as the framework's own writer does: blocks, marks
// side by side and nested, and the note syntax's nodes.
import { remarkCtx, schemaCtx } from "@milkdown/kit/core";
import { SerializerState } from "@milkdown/kit/transformer";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { awkwardBlocks } from "../../testing/markdownBlocks";

const marked = [
  "Some **bold _and both_** text, `code`, [a link](https://example.org/1) and ~~gone~~ *words*",
  "**[strong link](/x)** then _[em](/y)_ and `a` `b`",
  "- item with **bold**\n  - [ ] task with `code` #tag[x]",
];

describe("the quick writer", () => {
  let editor: HeadlessEditor;
  beforeAll(async () => {
    editor = await headlessEditor("");
  });
  afterAll(() => editor.destroy());

  it.each([...awkwardBlocks, ...marked, awkwardBlocks.join("\n\n")])("writes %j as the framework's writer does", (markdown) => {
    const framework = editor.editor.action((ctx) => SerializerState.create(ctx.get(schemaCtx), ctx.get(remarkCtx)));
    const doc = editor.read(markdown);
    expect(editor.write(doc)).toBe(framework(doc));
  });
});
