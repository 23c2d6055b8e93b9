// Keeps a paragraph's leading white space when the rich view writes Markdown. Milkdown's text
// writer hands a text that ends in white space over as it stands (so a typed trailing space
// stays), which lets a paragraph starting with four spaces or a tab read back as indented code.
// At the start of a line the first space or tab is written as a character reference instead:
// it reads back as that character and the line stays a paragraph. Other text is written as before,
// but for text that would read as syntax joined with its neighbours (see joinedText.ts).
import type { remarkStringifyOptionsCtx } from "@milkdown/kit/core";
import type { SliceType } from "@milkdown/kit/ctx";

export type StringifyOptions = typeof remarkStringifyOptionsCtx extends SliceType<infer O> ? O : never;
export type TextHandler = NonNullable<NonNullable<StringifyOptions["handlers"]>["text"]>;

/** A character as a hexadecimal character reference, which reads back as that character. */
export const characterReference = (character: string) => `&#x${character.codePointAt(0)!.toString(16).toUpperCase()};`;

export const isLineEnding = (character: string | undefined) => character === "\n" || character === "\r";

/** The text writer around `write`: a space or tab that opens a line becomes "&#x20;" or "&#x9;". */
export function keepingLeadingWhitespace(write: TextHandler): TextHandler {
  return (node, parent, state, info) => {
    const written = write(node, parent, state, info);
    const first = written.charAt(0);
    if ((first !== " " && first !== "\t") || !isLineEnding(info.before)) return written;
    return characterReference(first) + written.slice(1);
  };
}
