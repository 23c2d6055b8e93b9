// Every chip kind reads back what its writer wrote, for every payload its form accepts.
import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { tagKind, isWritableTagName } from "./tag/tagKind";

let editor: HeadlessEditor;
beforeAll(async () => {
  editor = await headlessEditor("");
});
afterAll(() => editor.destroy());

function chipsOf(doc: ProseNode, node: string): Record<string, unknown>[] {
  const found: Record<string, unknown>[] = [];
  doc.descendants((child) => {
    if (child.type.name === node) found.push({ ...child.attrs });
  });
  return found;
}

/** A paragraph of text, the chip, and text, as the picker would leave it. */
function writtenWith(node: string, attrs: Record<string, string>, before: string, after: string): string {
  const { schema } = editor.view.state;
  const paragraph = schema.nodes.paragraph!.create(null, [
    ...(before ? [schema.text(before)] : []),
    schema.nodes[node]!.create(attrs),
    ...(after ? [schema.text(after)] : []),
  ]);
  return editor.write(schema.nodes.doc!.create(null, [paragraph]));
}

// Names the tag list and the card accept: trimmed, not empty, no "]" and no line break.
const tagNames = fc.string({ minLength: 1, maxLength: 24, unit: fc.constantFrom(..."ab _*~`\\[<>&#!:/.w()@é-") })
  .map((name) => name.trim())
  .filter((name) => name !== "" && isWritableTagName(name));
const surrounding = fc.string({ maxLength: 8, unit: fc.constantFrom(..."x _*[]\\(") });

describe("chip round trip", () => {
  it("parse → write → parse keeps every tag chip", () => {
    fc.assert(
      fc.property(tagNames, surrounding, surrounding, (tagName, before, after) => {
        const written = writtenWith(tagKind.node, { tagName }, before, after);
        expect(written).toContain(`#tag[${tagName}]`);
        const first = editor.read(written);
        expect(chipsOf(first, tagKind.node)).toStrictEqual([{ tagName }]);
        const second = editor.read(editor.write(first));
        expect(chipsOf(second, tagKind.node)).toStrictEqual([{ tagName }]);
        expect(editor.write(second)).toBe(editor.write(first));
      }),
      { numRuns: 300 },
    );
  });

  it.each([" ", "    ", "\t", "        "])("a paragraph opening with %j reads back as the same paragraph", (before) => {
    const { schema } = editor.view.state;
    for (const rest of [schema.nodes[tagKind.node]!.create({ tagName: "a" }), schema.text("plain")]) {
      const doc = schema.nodes.doc!.create(null, [schema.nodes.paragraph!.create(null, [schema.text(before), rest])]);
      const written = editor.write(doc);
      const read = editor.read(written);
      expect(read.toJSON()).toStrictEqual(doc.toJSON());
      expect(editor.write(read)).toBe(written);
    }
  });
});
