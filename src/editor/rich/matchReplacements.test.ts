// Replace All in one step gives what replacing each match from the last back to the first gives:
// the same document (marks included, a link's end included), selection and positions carried
// through it; its inverse gives the document back, and it survives being written as JSON.
import fc from "fast-check";
import { Schema, type Node as ProseNode } from "@milkdown/kit/prose/model";
import { EditorState, TextSelection } from "@milkdown/kit/prose/state";
import { Step } from "@milkdown/kit/prose/transform";
import { describe, expect, it } from "vitest";
import { inactiveFind } from "../noteTextEditor";
import { findMatches } from "./findMatching";
import { mappedPositions } from "./mappedPositions";
import { replaceAllTransaction, replaceRange } from "./matchReplacements";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "inline*", toDOM: () => ["p", 0] },
    code: { group: "block", content: "text*", marks: "", code: true, toDOM: () => ["pre", 0] },
    list: { group: "block", content: "item+", toDOM: () => ["ul", 0] },
    item: { content: "paragraph block*", toDOM: () => ["li", 0] },
    chip: { group: "inline", inline: true, atom: true, toDOM: () => ["span"] },
    text: { group: "inline" },
  },
  marks: {
    strong: { toDOM: () => ["strong", 0] },
    link: { inclusive: false, toDOM: () => ["a", 0] },
  },
});

type Piece = { text: string; strong: boolean; link: boolean } | "chip";
const piece = fc.oneof(
  { weight: 5, arbitrary: fc.record({ text: fc.stringMatching(/^[ab x]{1,6}$/), strong: fc.boolean(), link: fc.boolean() }) },
  { weight: 1, arbitrary: fc.constant<Piece>("chip") },
);
const inline = (pieces: Piece[]) =>
  pieces.map((each) =>
    each === "chip"
      ? schema.node("chip")
      : schema.text(each.text, [...(each.strong ? [schema.mark("strong")] : []), ...(each.link ? [schema.mark("link")] : [])]),
  );
type Block = { kind: "paragraph" | "code" | "item"; pieces: Piece[] };
const block = fc.record({ kind: fc.constantFrom<Block["kind"]>("paragraph", "paragraph", "code", "item"), pieces: fc.array(piece, { maxLength: 4 }) });

function docOf(blocks: Block[]): ProseNode {
  return schema.node(
    "doc",
    null,
    blocks.map(({ kind, pieces }) => {
      if (kind === "code") return schema.node("code", null, pieces.filter((each) => each !== "chip").map((each) => schema.text(each.text)));
      const paragraph = schema.node("paragraph", null, inline(pieces));
      return kind === "item" ? schema.node("list", null, [schema.node("item", null, [paragraph, schema.node("paragraph", null, inline(pieces))])]) : paragraph;
    }),
  );
}

describe("Replace All in one step", () => {
  it("gives the document, selection and mapping of one step a match, and its inverse gives the document back", () => {
    fc.assert(
      fc.property(
        fc.array(block, { minLength: 1, maxLength: 6 }),
        fc.constantFrom("a", "ab", "b b", "x"),
        fc.constantFrom("", "z", "ab"),
        fc.double({ min: 0, max: 1, noNaN: true }),
        fc.double({ min: 0, max: 1, noNaN: true }),
        fc.boolean(),
        (blocks, query, replacement, anchorAt, headAt, stored) => {
          const doc = docOf(blocks);
          const matches = findMatches(doc, query);
          fc.pre(matches.length > 0);
          const textPlace = (at: number) => TextSelection.near(doc.resolve(Math.floor(at * doc.content.size))).head;
          let state = EditorState.create({ doc, selection: TextSelection.create(doc, textPlace(anchorAt), textPlace(headAt)) });
          if (stored) state = state.apply(state.tr.setStoredMarks([schema.mark("strong")]));
          const find = { ...inactiveFind, active: true, query, replaceQuery: replacement, matches, currentIndex: 0 };

          const oneStep = replaceAllTransaction(state, find);
          const stepwise = state.tr;
          for (const match of [...matches].reverse()) replaceRange(stepwise, match, replacement);

          // Stored marks a code block cannot hold send it the step-by-step way.
          if (!stored) expect(oneStep.steps).toHaveLength(1);
          expect(oneStep.doc.toJSON()).toStrictEqual(stepwise.doc.toJSON());
          expect(oneStep.selection.toJSON()).toStrictEqual(stepwise.selection.toJSON());
          const places = Array.from({ length: doc.content.size + 1 }, (_, pos) => pos);
          for (const assoc of [-1, 1] as const) {
            expect(places.map((pos) => oneStep.mapping.map(pos, assoc))).toStrictEqual(places.map((pos) => stepwise.mapping.map(pos, assoc)));
            const queries = places.map((pos) => ({ pos, assoc, after: 0 }));
            expect(mappedPositions(oneStep.mapping, queries)).toStrictEqual(places.map((pos) => stepwise.mapping.map(pos, assoc)));
          }
          const step = oneStep.steps[0]!;
          if (oneStep.steps.length > 1) return;
          expect(step.invert(doc).apply(oneStep.doc).doc!.eq(doc)).toBe(true);
          expect(Step.fromJSON(schema, step.toJSON()).apply(doc).doc!.eq(oneStep.doc)).toBe(true);
        },
      ),
      { numRuns: 400 },
    );
  });
});
