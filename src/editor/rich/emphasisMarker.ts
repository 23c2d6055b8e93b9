// Emphasis and strong text keep the marker they were read with. An "_" run opens or closes only
// where no letter or digit stands on its outer side, so there the rich view writes "*", which
// reads back as the same mark; beside another "_" mark too. Everywhere else the remembered
// marker is written as before.
import type { StringifyOptions } from "./leadingWhitespace";

type Handlers = NonNullable<StringifyOptions["handlers"]>;
export type MarkHandler = NonNullable<Handlers["emphasis"] | Handlers["strong"]>;

/** What "_" cannot flank: a character that is neither white space nor punctuation, or another
 * "_", which joins the run (a mark written just before or after). */
const WORD_CHARACTER = /_|[^\s\p{P}\p{S}]/u;

/** The emphasis or strong writer around `write`: an "_" mark beside a word is written with "*". */
export function markerBesideWords<H extends MarkHandler>(write: H): H {
  const wrapped: MarkHandler = (node, parent, state, info) => {
    const marker = (node as { marker?: string }).marker;
    const outside = [info.before.slice(-1), info.after.charAt(0)];
    if (marker !== "_" || !outside.some((character) => WORD_CHARACTER.test(character))) return write(node as never, parent, state, info);
    return write({ ...node, marker: "*" } as never, parent, state, info);
  };
  return wrapped as H;
}
