// Where a transaction rewrote the document, and positions carried through it, answered in one
// pass over the steps: the same as carrying each position through every later step on its own.
import fc from "fast-check";
import { Schema, type Node as ProseNode } from "@milkdown/kit/prose/model";
import { EditorState, type Transaction } from "@milkdown/kit/prose/state";
import { describe, expect, it } from "vitest";
import { AttrStep } from "@milkdown/kit/prose/transform";
import { changedRanges } from "./changedRanges";
import { mappedPositions } from "./mappedPositions";
import { type DocRange, rewrittenRanges, stepRewrites } from "./rewrittenRanges";

const schema = new Schema({
  nodes: {
    doc: { content: "paragraph+" },
    paragraph: { content: "text*", attrs: { align: { default: null } }, toDOM: () => ["p", 0] },
    text: {},
  },
  marks: { strong: { toDOM: () => ["strong", 0] } },
});

const docOf = (...paragraphs: string[]): ProseNode =>
  schema.node("doc", null, paragraphs.map((text) => schema.node("paragraph", null, text ? [schema.text(text)] : [])));

const transactionOn = (doc: ProseNode): Transaction => EditorState.create({ doc }).tr;

// The straightforward form: each range carried through the rest of the mapping by itself.
function oneStepAtATime(transaction: Transaction): DocRange[] {
  return transaction.steps.flatMap((step, index) => {
    const later = transaction.mapping.slice(index + 1);
    const rewrites = stepRewrites(step);
    if (!rewrites) return [{ from: 0, to: transaction.doc.content.size }];
    return rewrites.map(({ from, to }) => ({ from: later.map(from, -1), to: later.map(to, 1) }));
  });
}

// "hello world" spans 1–12, "second" 14–20; the document is 21 long.
const twoParagraphs = docOf("hello world", "second");

describe("rewrittenRanges", () => {
  it.each<[string, (tr: Transaction) => void, DocRange[]]>([
    ["an insertion", (tr) => tr.insertText("X", 3), [{ from: 3, to: 4 }]],
    [
      "replacements from the last back, each moved by those before it",
      (tr) => tr.insertText("2", 14, 20).insertText("hi", 1, 6),
      [
        { from: 11, to: 12 },
        { from: 1, to: 3 },
      ],
    ],
    [
      "a mark's own range, stretched by a later insertion at its start",
      (tr) => tr.addMark(1, 6, schema.marks.strong!.create()).insertText("ab", 1),
      [
        { from: 1, to: 8 },
        { from: 1, to: 3 },
      ],
    ],
    [
      "a deletion, then an insertion where it was",
      (tr) => tr.delete(3, 5).insertText("Z", 3),
      [
        { from: 3, to: 4 },
        { from: 3, to: 4 },
      ],
    ],
    ["a step with neither a map nor a range", (tr) => tr.setNodeAttribute(0, "align", "center"), [{ from: 0, to: 21 }]],
    ["no steps", () => undefined, []],
  ])("%s", (_name, edit, expected) => {
    const tr = transactionOn(twoParagraphs);
    edit(tr);
    expect(rewrittenRanges(tr)).toEqual(expected);
    expect(oneStepAtATime(tr)).toEqual(expected);
  });

  type Edit = { kind: "insert" | "delete" | "mark" | "unmark" | "split" | "replace" | "attr"; at: number; span: number; text: string };
  const edit = fc.record({
    kind: fc.constantFrom<Edit["kind"]>("insert", "delete", "mark", "unmark", "split", "replace", "attr"),
    at: fc.double({ min: 0, max: 1, noNaN: true }),
    span: fc.nat({ max: 8 }),
    text: fc.constantFrom("a", "bc", "def ghi", ""),
  });

  // Applies an edit where it fits; one that does not fit the document is left out.
  function apply(tr: Transaction, { kind, at, span, text }: Edit): void {
    const size = tr.doc.content.size;
    const from = 1 + Math.floor(at * (size - 1));
    const to = Math.min(size - 1, from + span);
    const inText = (pos: number) => tr.doc.resolve(pos).parent.isTextblock;
    if (!inText(from) || !inText(to)) return;
    if (kind === "insert" && text) tr.insertText(text, from);
    else if (kind === "replace" && text) tr.insertText(text, from, to);
    else if (kind === "delete" && to > from) tr.delete(from, to);
    else if (kind === "mark" && to > from) tr.addMark(from, to, schema.marks.strong!.create());
    else if (kind === "unmark" && to > from) tr.removeMark(from, to, schema.marks.strong);
    else if (kind === "split") tr.split(from);
    else if (kind === "attr") tr.setNodeAttribute(tr.doc.resolve(from).before(), "align", text || null);
  }

  it("answers as carrying each range through every later step, for any edits", () => {
    fc.assert(
      fc.property(fc.array(edit, { maxLength: 40 }), fc.array(fc.record({ at: fc.double({ min: 0, max: 1, noNaN: true }), assoc: fc.constantFrom<-1 | 1>(-1, 1), after: fc.double({ min: 0, max: 1, noNaN: true }) }), { maxLength: 20 }), (edits, picks) => {
        const tr = transactionOn(docOf("hello world", "", "second line of text", "**"));
        for (const each of edits) apply(tr, each);
        expect(rewrittenRanges(tr)).toEqual(oneStepAtATime(tr));
        const steps = tr.steps.length;
        const queries = picks.map(({ at, assoc, after }) => {
          const stepsBefore = Math.floor(after * (steps + 1));
          const size = (stepsBefore < steps ? tr.docs[stepsBefore]! : tr.doc).content.size;
          return { pos: Math.floor(at * size), assoc, after: stepsBefore };
        });
        expect(mappedPositions(tr.mapping, queries)).toEqual(queries.map(({ pos, assoc, after }) => tr.mapping.slice(after).map(pos, assoc)));
      }),
      { numRuns: 400 },
    );
  });

  // The straightforward form of the batch's changed ranges, each end carried step by step.
  function changedOneStepAtATime(transactions: readonly Transaction[]) {
    const ranges: DocRange[] = [];
    for (const tr of transactions) {
      for (const range of ranges) {
        range.from = tr.mapping.map(range.from, -1);
        range.to = tr.mapping.map(range.to, 1);
      }
      tr.steps.forEach((step, index) => {
        const rest = tr.mapping.slice(index + 1);
        let mapped = false;
        step.getMap().forEach((_oldFrom, _oldTo, from, to) => {
          mapped = true;
          ranges.push({ from: rest.map(from, -1), to: rest.map(to, 1) });
        });
        if (!mapped && step instanceof AttrStep) ranges.push({ from: rest.map(step.pos, -1), to: rest.map(step.pos, 1) + 1 });
      });
    }
    const size = transactions.at(-1)?.doc.content.size ?? 0;
    return ranges.map(({ from, to }) => {
      const start = Math.max(0, Math.min(from, size));
      return { from: start, to: Math.min(size, Math.max(to, start + 1)) };
    });
  }

  it("gives a batch's changed ranges as carrying each through every later step, for any edits", () => {
    fc.assert(
      fc.property(fc.array(fc.array(edit, { maxLength: 12 }), { maxLength: 4 }), (batches) => {
        let state = EditorState.create({ doc: docOf("hello world", "", "second line of text", "**") });
        const transactions: Transaction[] = [];
        for (const edits of batches) {
          const tr = state.tr;
          for (const each of edits) apply(tr, each);
          transactions.push(tr);
          state = state.apply(tr);
        }
        expect(changedRanges(transactions)).toEqual(changedOneStepAtATime(transactions));
      }),
      { numRuns: 300 },
    );
  });
});
