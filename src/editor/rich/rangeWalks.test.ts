// Walks at many places at once answer as looking up each place on its own does: the nodes
// nodesBetween visits for some range, each once, and the nodes resolve gives around a position;
// and what a batch replaced is judged on the document before it.
import fc from "fast-check";
import { Schema, type Node as ProseNode } from "@milkdown/kit/prose/model";
import { EditorState } from "@milkdown/kit/prose/state";
import { describe, expect, it } from "vitest";
import { replacedAny } from "./changedRanges";
import { ancestorsAt, nodesInRanges, type NodeAt } from "./rangeWalks";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "inline*", toDOM: () => ["p", 0] },
    heading: { group: "block", content: "inline*", toDOM: () => ["h1", 0] },
    list: { group: "block", content: "item+", toDOM: () => ["ul", 0] },
    item: { content: "paragraph block*", toDOM: () => ["li", 0] },
    chip: { group: "inline", inline: true, atom: true, toDOM: () => ["span"] },
    text: { group: "inline" },
  },
});

const p = (text: string) => schema.node("paragraph", null, text ? [schema.text(text)] : []);
const item = (text: string, ...nested: ProseNode[]) => schema.node("item", null, [p(text), ...nested]);
const list = (...items: ProseNode[]) => schema.node("list", null, items);
const doc = schema.node("doc", null, [
  schema.node("heading", null, [schema.text("Title")]),
  p("one"),
  list(item("a"), item("b", list(item("b1"), item("b2", list(item("deep"))))), item("c")),
  schema.node("paragraph", null, [schema.text("x"), schema.node("chip"), schema.text("y")]),
  p(""),
  list(item("last")),
]);
const size = doc.content.size;

const key = ({ node, pos }: NodeAt) => `${pos}:${node.type.name}`;

describe("walks at many places", () => {
  const place = fc.nat({ max: size });
  const range = fc.tuple(place, place).map(([a, b]) => ({ from: Math.min(a, b), to: Math.max(a, b) }));
  const skipping = fc.constantFrom("none", "lists", "items");
  const descends = (mode: string, node: ProseNode) => !(mode === "lists" ? node.type.name === "list" : mode === "items" && node.type.name === "item");

  it("visits each node some range's nodesBetween visits, once and in document order", () => {
    fc.assert(
      fc.property(fc.array(range, { maxLength: 8 }), skipping, (ranges, mode) => {
        // A node's position is its own: no two nodes start at the same place.
        const expected = new Map<number, string>();
        for (const { from, to } of ranges) {
          doc.nodesBetween(from, to, (node, pos) => {
            expected.set(pos, key({ node, pos }));
            return descends(mode, node);
          });
        }
        const visited: string[] = [];
        nodesInRanges(doc, ranges, (node, pos) => {
          visited.push(key({ node, pos }));
          return descends(mode, node);
        });
        expect(visited).toStrictEqual([...expected].sort(([a], [b]) => a - b).map(([, each]) => each));
      }),
      { numRuns: 300 },
    );
  });

  it("gives the nodes around each position as resolve does, duplicates and any order alike", () => {
    fc.assert(
      fc.property(fc.array(place, { maxLength: 12 }), (positions) => {
        const expected = positions.map((at) => {
          const $at = doc.resolve(at);
          return Array.from({ length: $at.depth }, (_, index) => key({ node: $at.node(index + 1), pos: $at.before(index + 1) }));
        });
        expect(ancestorsAt(doc, positions).map((around) => around.map(key))).toStrictEqual(expected);
      }),
      { numRuns: 300 },
    );
  });
});

describe("what a batch replaced", () => {
  const isHeading = (node: ProseNode) => node.type.name === "heading";
  const headingThen = (...rest: ProseNode[]) =>
    schema.node("doc", null, [p("before"), schema.node("heading", null, [schema.text("Title")]), ...rest]);

  it.each([
    ["text typed into the heading, after edits further on", true, (s: EditorState) => s.tr.insertText("z", 30).insertText("z", 25).insertText("z", 10)],
    ["the heading deleted, after an edit before it", true, (s: EditorState) => s.tr.insertText("zz", 1).delete(10, 17)],
    ["edits beside the heading only", false, (s: EditorState) => s.tr.insertText("zz", 30).insertText("z", 1)],
    // Made and removed in the same transaction, it never was there before it.
    ["a heading made and taken away again", false, (s: EditorState) => {
      const tr = s.tr.insert(s.doc.content.size, schema.node("heading", null, [schema.text("Tmp")]));
      return tr.delete(s.doc.content.size, tr.doc.content.size);
    }],
  ])("%s: %s", (_what, replaced, edit) => {
    const state = EditorState.create({ doc: headingThen(p("after one"), p("after two")) });
    expect(replacedAny([edit(state)], isHeading)).toBe(replaced);
  });
});
