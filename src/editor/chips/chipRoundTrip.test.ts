// Every chip kind reads back what its writer wrote, for every payload its form accepts.
import fc from "fast-check";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { headlessEditor, type HeadlessEditor } from "../../testing/headlessEditor";
import { formatPlan, type PlanValue } from "../../syntax";
import { planKind } from "./plan/planKind";
import { tagKind, isWritableTagName } from "./tag/tagKind";
import { valueKinds } from "./value/valueKinds";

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
function writtenWith(node: string, attrs: Record<string, string | number>, before: string, after: string): string {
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

  // Text ending in white space before the marker, once written as it stood: a link, a link
  // definition, a heading, a list item, a comment or a code span formed with the marker and the
  // chip was lost.
  it.each([
    ["[]( ", ")a", ""],
    ["[x](", ")", ""],
    ["[a](< ", "b", ">)"],
    ["[x]: ", "a", ""],
    ["# ", "a", ""],
    ["- ", "a", ""],
    ["<!-- ", "a", " -->"],
    ["` ", "a", "`"],
  ])("text %j, tag chip %j, text %j read back as written", (before, tagName, after) => {
    const { schema } = editor.view.state;
    const paragraph = schema.nodes.paragraph!.create(null, [
      schema.text(before),
      schema.nodes[tagKind.node]!.create({ tagName }),
      ...(after ? [schema.text(after)] : []),
    ]);
    const doc = schema.nodes.doc!.create(null, [paragraph]);
    const written = editor.write(doc);
    const read = editor.read(written);
    expect(read.toJSON()).toStrictEqual(doc.toJSON());
    expect(editor.write(read)).toBe(written);
  });

  it("parse → write → parse keeps every value chip, whatever its number", () => {
    const values = fc.oneof(fc.double({ noNaN: true, noDefaultInfinity: true }), fc.integer({ min: 0, max: 10_000_000 }));
    fc.assert(
      fc.property(fc.constantFrom(...valueKinds), values, surrounding, surrounding, (kind, raw, before, after) => {
        // What a chip can hold: any number, or whole minutes of at least 0.
        const value = kind.measure === "dur" ? Math.round(Math.abs(raw)) : raw === 0 ? 0 : raw;
        if (!Number.isSafeInteger(value) && kind.measure === "dur") return;
        const written = writtenWith(kind.node, { value }, before, after);
        const first = editor.read(written);
        expect(chipsOf(first, kind.node)).toStrictEqual([{ value }]);
        expect(editor.write(editor.read(editor.write(first)))).toBe(editor.write(first));
      }),
      { numRuns: 300 },
    );
  });

  it("parse → write → parse keeps every plan chip the plan form can store", () => {
    const bound = fc.option(fc.oneof(fc.integer({ min: -500, max: 500 }), fc.double({ min: -1e6, max: 1e6, noNaN: true })), { nil: null });
    const plans = fc
      .record({ addedUp: fc.boolean(), duration: fc.boolean(), low: bound, high: bound, range: fc.boolean() })
      .map(({ addedUp, duration, low, high, range }): PlanValue => {
        const at = (x: number | null) => (x === null ? null : duration ? Math.round(Math.abs(x)) : x);
        const [a, b] = [at(low) ?? at(high) ?? 1, at(high)];
        if (!range) return { addedUp, kind: duration ? "duration" : "number", low: a, high: a, range: false };
        const sorted = b === null ? [a, null] : [Math.min(a, b), Math.max(a, b)];
        return { addedUp, kind: duration ? "duration" : "number", low: sorted[0]!, high: sorted[1]!, range: true };
      });
    fc.assert(
      fc.property(plans, surrounding, surrounding, (plan, before, after) => {
        const value = formatPlan(plan);
        const written = writtenWith(planKind.node, { value }, before, after);
        expect(written).toContain(`=plan[${value}]`);
        expect(chipsOf(editor.read(written), planKind.node)).toStrictEqual([{ value }]);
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
