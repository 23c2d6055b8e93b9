// Emphasis and strong text keep the marker they were read with. An "_" run opens or closes only
// where no letter or digit stands on its outer side, so there the rich view writes "*", which
// reads back as the same mark; beside another "_" mark too. Not beside a mark whose "*" run would
// join its own into one that no longer opens or closes: a mark of its own kind (read with "*",
// else the two would be one mark: "**a****b**"), or where either text ends in punctuation at the
// joint ("**a`b`***c*", "*c!***a**"). Such a mark keeps its "_", and the letter beside it is
// written as a character reference instead (flankingText.ts). Everywhere else the remembered
// marker is written as before.
import type { StringifyOptions, TextHandler } from "./leadingWhitespace";

type Handlers = NonNullable<StringifyOptions["handlers"]>;
export type MarkHandler = NonNullable<Handlers["emphasis"] | Handlers["strong"]>;
type Parent = NonNullable<Parameters<TextHandler>[1]>;
type Content = Parent["children"][number];

/** What "_" cannot flank: a character that is neither white space nor punctuation, or another
 * "_", which joins the run (a mark written just before or after). */
const WORD_CHARACTER = /_|[^\s\p{P}\p{S}]/u;
export const LETTER = /^[^\s\p{P}\p{S}]$/u;

export const isMark = (node: Content | undefined): node is Extract<Content, { type: "emphasis" | "strong" }> =>
  node?.type === "emphasis" || node?.type === "strong";

export const firstCharacter = (text: string) => String.fromCodePoint(text.codePointAt(0)!);

export function lastCharacter(text: string): string {
  const low = text.charCodeAt(text.length - 1);
  return text.slice(low >= 0xdc00 && low <= 0xdfff ? -2 : -1);
}

/** Whether the mark's own text, at its first or last end, is a letter as written; a "*" mark of
 * another kind there joins its run, so its own text counts; a lone letter that the mark beside it inside
 * has written as a character reference does not. */
export function letterInside(mark: Content, end: "first" | "last"): boolean {
  const children = "children" in mark ? (mark.children as Content[]) : [];
  const index = end === "first" ? 0 : children.length - 1;
  const edge = children[index];
  // A mark of its own kind at its edge joins its run into one of four, which pairs with neither
  // side's run when a letter stands beside it.
  if (isMark(edge) && edge.type === mark.type && (edge as { inner?: boolean }).inner === true) return false;
  if (isMark(edge) && (edge as { marker?: string }).marker !== "_") return letterInside(edge, end);
  if (edge?.type !== "text" || !LETTER.test(end === "first" ? firstCharacter(edge.value) : lastCharacter(edge.value))) return false;
  const lone = firstCharacter(edge.value).length === edge.value.length;
  return !lone || !(end === "first" ? encodesLetterBeside(children, index + 1, "first") : encodesLetterBeside(children, index - 1, "last"));
}

/** Whether a letter beside the mark at `index`, next to the mark's `end`, is written as a
 * character reference, lest it keep the mark from forming (flankingText.ts). A mark inside one of
 * its own kind (nestedMarks.ts) opens only where its run cannot close: after no letter. */
export function encodesLetterBeside(siblings: readonly Content[], index: number, end: "first" | "last"): boolean {
  const mark = siblings[index];
  const inner = (mark as { inner?: boolean } | undefined)?.inner === true;
  return isMark(mark) && (!letterInside(mark, end) || keepsUnderscore(siblings, index) || (inner && end === "first"));
}

/** Whether the "_" mark at `index` keeps its marker beside a letter, as a "*" run written for it
 * would join a neighbouring mark's run into one that no longer forms. */
export function keepsUnderscore(siblings: readonly Content[], index: number): boolean {
  const mark = siblings[index];
  if (!isMark(mark) || (mark as { marker?: string }).marker !== "_") return false;
  // An inner emphasis at its outer one's edge took "_" so as not to join the outer's run.
  if ((mark as { edge?: boolean }).edge === true) return true;
  const joins = (neighbour: Content | undefined, end: "first" | "last", ownEnd: "first" | "last") =>
    isMark(neighbour) && (neighbour.type === mark.type || !letterInside(neighbour, end) || !letterInside(mark, ownEnd));
  return joins(siblings[index - 1], "last", "first") || joins(siblings[index + 1], "first", "last");
}

const besideJoiningRun = (siblings: readonly Content[], mark: Content) => keepsUnderscore(siblings, siblings.indexOf(mark));

/** The emphasis or strong writer around `write`: an "_" mark beside a word is written with "*". */
export function markerBesideWords<H extends MarkHandler>(write: H): H {
  const wrapped: MarkHandler = (node, parent, state, info) => {
    const marker = (node as { marker?: string }).marker;
    const outside = [info.before.slice(-1), info.after.charAt(0)];
    const keep =
      marker !== "_" ||
      !outside.some((character) => WORD_CHARACTER.test(character)) ||
      (parent !== undefined && besideJoiningRun(parent.children as readonly Content[], node as Content));
    return write((keep ? node : { ...node, marker: "*" }) as never, parent, state, info);
  };
  return wrapped as H;
}
