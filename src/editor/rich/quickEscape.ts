// The Markdown writer escapes a text by trying each of its unsafe patterns, a regular expression
// per pattern, on every text it writes: most of the time a big note takes to write. A pattern
// matches only where its character is, so the patterns whose character the text does not hold
// are left out before the writer tries them; what it escapes stays the same.
import type { TextHandler } from "./leadingWhitespace";

type WriterState = Parameters<TextHandler>[2];

const quickened = new WeakSet<WriterState>();

/** Makes the writer's escaping skip the patterns that cannot match, once per writing. */
export function quickenEscaping(state: WriterState): void {
  if (quickened.has(state)) return;
  quickened.add(state);
  const escape = state.safe;
  state.safe = function (input, config) {
    const text = (config.before ?? "") + (input ?? "") + (config.after ?? "");
    const patterns = state.unsafe;
    state.unsafe = patterns.filter((pattern) => text.includes(pattern.character));
    try {
      return escape.call(state, input, config);
    } finally {
      state.unsafe = patterns;
    }
  };
}

/** The text writer around `write`, its escaping quickened before it writes. */
export function quickEscaping(write: TextHandler): TextHandler {
  return (node, parent, state, info) => {
    quickenEscaping(state);
    return write(node, parent, state, info);
  };
}
