// Keeps a paragraph's leading white space when the rich view writes Markdown. Milkdown's text
// writer hands a text that ends in white space over as it stands (so a typed trailing space
// stays), which lets a paragraph starting with four spaces or a tab read back as indented code.
// At the start of a line the first space or tab is written as a character reference instead:
// it reads back as that character and the line stays a paragraph. Other text is written as before,
// but for text that would read as syntax joined with its neighbours (see joinedText.ts), and its
// escaping is quicker (see quickEscape.ts).
import { ConfigReady, initTimerCtx, remarkStringifyOptionsCtx } from "@milkdown/kit/core";
import { createTimer, type MilkdownPlugin, type SliceType } from "@milkdown/kit/ctx";
import { escapingJoinedText } from "./joinedText";
import { quickEscaping } from "./quickEscape";

type StringifyOptions = typeof remarkStringifyOptionsCtx extends SliceType<infer O> ? O : never;
export type TextHandler = NonNullable<NonNullable<StringifyOptions["handlers"]>["text"]>;

export const isLineEnding = (character: string | undefined) => character === "\n" || character === "\r";

/** The text writer around `write`: a space or tab that opens a line becomes "&#x20;" or "&#x9;". */
function keepingLeadingWhitespace(write: TextHandler): TextHandler {
  return (node, parent, state, info) => {
    const written = write(node, parent, state, info);
    const first = written.charAt(0);
    if ((first !== " " && first !== "\t") || !isLineEnding(info.before)) return written;
    return `&#x${first.codePointAt(0)!.toString(16).toUpperCase()};${written.slice(1)}`;
  };
}

const LeadingWhitespaceReady = createTimer("LeadingWhitespaceReady");

/** Wraps the text writer after every configuration ran and before the Markdown processor is built. */
export const leadingWhitespace: MilkdownPlugin = (ctx) => {
  ctx.record(LeadingWhitespaceReady);
  ctx.update(initTimerCtx, (timers) => [...timers, LeadingWhitespaceReady]);
  return async () => {
    await ctx.wait(ConfigReady);
    ctx.update(remarkStringifyOptionsCtx, (options) => {
      const write = options.handlers?.text;
      // Without Milkdown's text writer the Markdown writer's own one already encodes it.
      if (!write) return options;
      return { ...options, handlers: { ...options.handlers, text: keepingLeadingWhitespace(escapingJoinedText(quickEscaping(write))) } };
    });
    ctx.done(LeadingWhitespaceReady);
    return () => {
      ctx.clearTimer(LeadingWhitespaceReady);
    };
  };
};
