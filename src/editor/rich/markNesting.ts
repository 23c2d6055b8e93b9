// The editor holds marks flat, on each piece of text; the writer nests them, opening the marks of
// a piece in a fixed order. Where a piece that opens with emphasis and strong text is followed by
// one that is only strong (a line break, say), the strong text is closed inside the emphasis and
// opened again right after it: "***a*****\nb**". Between two letters the joined run of "*"
// still reads as the marks it closes and opens ("***a*****b**"); next to punctuation or a line
// break it no longer does. There such a mark, written twice in a row with the marker of the mark
// around its first half, is written once around both halves instead ("***a*\nb**"). Every other
// nesting is written as before. An emphasis inside its own kind gets its marker here too (nestedMarks.ts).
import { paragraphSchema } from "@milkdown/kit/preset/commonmark";
import { isMark, letterInside } from "./emphasisMarker";
import type { TextHandler } from "./leadingWhitespace";
import { innerMarksWritten } from "./nestedMarks";

type Parent = NonNullable<Parameters<TextHandler>[1]>;
type Content = Parent["children"][number];
type Mark = Extract<Content, { type: "emphasis" | "strong" }>;

const markerOf = (node: Mark) => (node as { marker?: string }).marker ?? "*";
const sameMark = (a: Mark, b: Mark) => {
  const { children: _a, ...left } = a;
  const { children: _b, ...right } = b;
  return JSON.stringify(left) === JSON.stringify(right);
};

/** The children with every mark split around the end of another mark written once around both. */
function rejoined(children: Content[]): Content[] {
  const result: Content[] = [];
  for (const child of children) {
    const before = result.at(-1);
    const inner = isMark(before) ? before.children.at(-1) : undefined;
    const joinedRunFails = isMark(inner) && isMark(child) && !(letterInside(inner, "last") && letterInside(child, "first"));
    if (isMark(before) && isMark(child) && isMark(inner) && sameMark(inner, child) && markerOf(before) === markerOf(child) && joinedRunFails) {
      const rest = before.children.slice(0, -1);
      const around = { ...before, children: inner.children } as Mark;
      result.pop();
      if (rest.length > 0) result.push({ ...before, children: rest } as Mark);
      result.push({ ...child, children: [around, ...child.children] } as Mark);
    } else result.push(child);
  }
  return result;
}

/** Rejoins the node's marks at every depth, in place: the writer made the node for this writing. */
function rejoinDeep(node: Content): void {
  if (!("children" in node)) return;
  const children = node.children as Content[];
  children.forEach(rejoinDeep);
  if (children.some(isMark)) (node as { children: Content[] }).children = rejoined(children);
}

/** The paragraph's schema, writing as before but for its split marks, rejoined once it is written. */
export const markNesting = paragraphSchema.extendSchema((previous) => (ctx) => {
  const schema = previous(ctx);
  return {
    ...schema,
    toMarkdown: {
      ...schema.toMarkdown,
      runner: (state, node) => {
        schema.toMarkdown.runner(state, node);
        const written = (state.top()?.children as Content[] | undefined)?.at(-1);
        if (!written) return;
        rejoinDeep(written);
        innerMarksWritten(written);
      },
    },
  };
});
