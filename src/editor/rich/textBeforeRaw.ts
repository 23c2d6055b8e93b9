// Milkdown's text writer hands a text that ends in white space over as it stands, unescaped. In
// front of raw Markdown (a chip's marker, inline HTML) such a text can open a construct the raw
// part then completes: "[]( " before "#tag[)a]" reads back as a link and the chip is lost. Only
// the texts that hold such an opener are escaped, as any other text, their trailing white space
// kept as typed; every other text is written as before.
import { isLineEnding, type TextHandler } from "./leadingWhitespace";

const TRAILING_WHITESPACE = /\s+$/;
/** Openers anywhere in the text: a link's destination, inline HTML or a comment, a code span. */
const INLINE_OPENER = /\]\(|[<`]/;
/** Openers at the start of a line: a heading, a list item, a quote, a fence, a link definition. */
const LINE_OPENER = /^ {0,3}[#\-+>`~<[\d]/;

function opensConstruct(text: string, before: string | undefined): boolean {
  if (INLINE_OPENER.test(text)) return true;
  return isLineEnding(before) && LINE_OPENER.test(text);
}

/** The text writer around `write`: an unescaped text just before an HTML node that could open a
 * construct with it is escaped after all. */
export function escapingBeforeRaw(write: TextHandler): TextHandler {
  return (node, parent, state, info) => {
    const written = write(node, parent, state, info);
    const siblings = parent?.children ?? [];
    const next = siblings[siblings.indexOf(node) + 1];
    if (next?.type !== "html" || written !== node.value || !opensConstruct(written, info.before)) return written;
    const trailing = TRAILING_WHITESPACE.exec(written)?.[0] ?? "";
    const body = written.slice(0, written.length - trailing.length);
    if (trailing === "" || body === "") return written;
    return state.safe(body, { ...info, after: trailing.charAt(0), encode: [] }) + trailing;
  };
}
