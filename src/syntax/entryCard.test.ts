import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { topLevelBlocks } from "./cases/markdown";
import { cases } from "./cases/noteSyntaxCases";
import { type EntryCard, entryColor, entryTagNames, isReservedFieldLabel, readEntryCards, writeEntryCard } from "./entryCard";

describe("entry cards", () => {
  it("are read from the top-level blocks between two rules", () => {
    for (const c of cases.entryCards) {
      const read = readEntryCards(topLevelBlocks(c.text)).map(({ start, end, card, unread }) => ({
        start,
        end,
        card,
        tagNames: entryTagNames(card.tags),
        unread,
      }));
      expect(read, c.name).toEqual(c.cards);
    }
  });

  it("are written as the rich editor writes them", () => {
    for (const c of cases.entryCards) if (c.written) expect(writeEntryCard(c.cards[0]!.card), c.name).toBe(c.text);
  });

  it("show the default colour when the marker names none, and refuse reserved labels", () => {
    expect(entryColor({ color: "" })).toBe("#89b4fa");
    expect(["outline", " NOTES ", "Tags", "name", "ALIAS"].every(isReservedFieldLabel)).toBe(true);
    expect(isReservedFieldLabel("Location")).toBe(false);
  });

  it("read back what was written, whatever the text holds", () => {
    const tricky = fc.constantFrom("a", "b", " ", "*", "_", "[", "]", "#", "=", "-", "+", ">", "1", ".", "`", "<", "&", "!", "~", "|", "\\", ":", "é");
    // Paragraph text as Markdown keeps it: no blanks at the ends of lines, no empty lines.
    const line = fc.string({ unit: tricky, minLength: 1, maxLength: 15 }).map((s) => s.trim()).filter((s) => s !== "" && !s.startsWith("**"));
    const text = fc.array(line, { minLength: 1, maxLength: 3 }).map((lines) => lines.join("\n"));
    const paragraphs = fc.array(text, { minLength: 1, maxLength: 2 }).map((ps) => ps.join("\n\n"));
    const label = fc.stringMatching(/^[A-Za-z][A-Za-z _-]{0,8}[A-Za-z]$/).filter((l) => !isReservedFieldLabel(l));
    const card = fc.record({
      name: line.filter((n) => !/[#\\]$/.test(n)),
      alias: fc.stringMatching(/^[A-Za-z0-9-]{0,12}$/),
      color: fc.constantFrom("", "#89b4fa", "#ff0000"),
      outline: fc.option(paragraphs, { nil: "" }),
      notes: fc.option(paragraphs, { nil: "" }),
      tags: fc.constantFrom("", "#tag[hw]", "#tag[a] #tag[b c]"),
      fields: fc.array(fc.record({ label, value: text }), { maxLength: 3 }),
    });
    fc.assert(
      fc.property(card, (value: EntryCard) => {
        const read = readEntryCards(topLevelBlocks(writeEntryCard(value)));
        expect(read.map((r) => r.card)).toEqual([value]);
        expect(read[0]!.unread).toEqual([]);
      }),
      { numRuns: 300 },
    );
  });
});
