// A mark's run opens only where it is not preceded by a letter while followed by punctuation, and
// closes only where it is not followed by a letter while preceded by punctuation: "**a`b`**A"
// reads as plain asterisks. Read from "**a`b`**&#65;", the letter stood as a character
// reference, which is punctuation to the reader. So where the letter beside a mark would keep
// the mark's run from opening or closing, it is written as a character reference again; so is
// the letter beside an "_" mark that keeps its "_" (emphasisMarker.ts). Every other text is
// written as before.
import { encodesLetterBeside, firstCharacter, lastCharacter, LETTER } from "./emphasisMarker";
import { characterReference, type TextHandler } from "./leadingWhitespace";

/** The text writer around `write`: a letter that would keep a mark beside it from forming is
 * written as a character reference. */
export function flankingText(write: TextHandler): TextHandler {
  return (node, parent, state, info) => {
    let written = write(node, parent, state, info);
    if (!parent || written === "") return written;
    const siblings = parent.children;
    const index = siblings.indexOf(node);
    const first = firstCharacter(written);
    if (LETTER.test(first) && encodesLetterBeside(siblings, index - 1, "last")) written = characterReference(first) + written.slice(first.length);
    const last = lastCharacter(written);
    if (LETTER.test(last) && encodesLetterBeside(siblings, index + 1, "first")) written = written.slice(0, -last.length) + characterReference(last);
    return written;
  };
}
