// The words around a misspelling for the spelling bar: up to 30 characters each side, cut at a
// word's edge with "…" where the text goes on.
const reach = 30;

export function spellingContextIn(text: string, start: number, end: number): { before: string; after: string } {
  let before = text.slice(Math.max(0, start - reach), start);
  if (start > reach) {
    const space = before.search(/\s/);
    before = `…${space === -1 ? before : before.slice(space + 1)}`;
  }
  let after = text.slice(end, end + reach);
  if (end + reach < text.length) {
    const space = Math.max(after.lastIndexOf(" "), after.lastIndexOf("\t"));
    after = `${space === -1 ? after : after.slice(0, space)}…`;
  }
  return { before, after };
}
