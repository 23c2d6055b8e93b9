// Which lines of a note may hold the words the rich editor could not show: a line holds a word
// when one of its runs of letters and digits equals it, compared without case.

const tokens = /[\p{L}\p{N}]+/gu;

/** Whether any token of the line is one of the words (given in lower case). */
export function lineHoldsAnyWord(line: string, lowerWords: ReadonlySet<string>): boolean {
  for (const [token] of line.matchAll(tokens)) if (lowerWords.has(token.toLowerCase())) return true;
  return false;
}

export function lowerCaseWords(words: readonly string[]): Set<string> {
  return new Set(words.map((word) => word.toLowerCase()));
}
