// The entry card: a "#ref" heading and its field paragraphs between two thematic breaks, as
// top-level blocks. Its written Markdown, and its reading from a parsed note.
import { DEFAULT_ENTRY_COLOR, parseRefAttrs, writeRefMarker } from "./attrs";
import { escapeMarkdownText } from "./escape";
import { type MdNode, plainText } from "./mdast";

export interface EntryField {
  label: string;
  value: string;
}

export interface EntryCard {
  name: string;
  alias: string;
  /** "" when the marker names none; shown as the default colour. */
  color: string;
  outline: string;
  notes: string;
  /** The tags text as written: it holds "#tag[...]" markers. */
  tags: string;
  fields: EntryField[];
}

/** The labels the entry form refuses for extra fields (compared without regard to case). */
export const RESERVED_FIELD_LABELS = ["Outline", "Notes", "Tags", "Name", "Alias"] as const;

export function isReservedFieldLabel(label: string): boolean {
  return RESERVED_FIELD_LABELS.some((reserved) => reserved.toLowerCase() === label.trim().toLowerCase());
}

/** The heading of an entry: its plain text ends with the marker. */
export const ENTRY_HEADING_PATTERN = /#ref\[([^\]]*)\]\s*$/;
/** A field line: literal asterisks around the label and its ":" (not bold). */
export const FIELD_LINE_PATTERN = /^\*\*([^:*]+):\*\*\s*([\s\S]*)$/;
/** The tag names of a tags text, in order. */
export const ENTRY_TAG_PATTERN = /#tag\[([^\]]+)\]/g;

/** The colour an entry shows. */
export function entryColor(card: Pick<EntryCard, "color">): string {
  return card.color === "" ? DEFAULT_ENTRY_COLOR : card.color;
}

/** The names of the "#tag" markers in a tags text, in order. */
export function entryTagNames(tags: string): string[] {
  return [...tags.matchAll(ENTRY_TAG_PATTERN)].map((m) => m[1] ?? "");
}

// The label with its asterisks as characters of the text, escaped so that they are not bold.
function fieldParagraphs(label: string, value: string, verbatim = false): string[] {
  const head = `\\*\\*${escapeMarkdownText(label)}:\\*\\*`;
  const paragraphs = value.split(/\n[ \t]*\n/).map((p) => (verbatim ? p : escapeMarkdownText(p)));
  const [first = "", ...rest] = paragraphs;
  return [first === "" ? head : `${head} ${first}`, ...rest];
}

/** The card's top-level blocks as Markdown, separated by blank lines. */
export function writeEntryCard(card: EntryCard): string {
  const blocks = ["***", `### ${escapeMarkdownText(card.name)} ${writeRefMarker(card)}`];
  if (card.outline !== "") blocks.push(...fieldParagraphs("Outline", card.outline));
  if (card.notes !== "") blocks.push(...fieldParagraphs("Notes", card.notes));
  if (card.tags !== "") blocks.push(...fieldParagraphs("Tags", card.tags, true));
  for (const field of card.fields) {
    if (field.label !== "" || field.value !== "") blocks.push(...fieldParagraphs(field.label, field.value));
  }
  blocks.push("***");
  return blocks.join("\n\n");
}

/** One card found among the top-level blocks. */
export interface EntryCardRead {
  /** Indices of the opening and closing breaks among the top-level blocks. */
  start: number;
  end: number;
  /** The heading's index. */
  heading: number;
  card: EntryCard;
  /** Blocks inside the card that carry no field: their words are not part of the entry. */
  unread: number[];
}

type Joined = "outline" | "notes" | "tags";

// The fields of the paragraphs after the heading, up to the closing break.
function readFields(blocks: MdNode[], from: number, to: number, card: EntryCard, unread: number[]): void {
  let joining: Joined | null = null;
  for (let i = from; i < to; i++) {
    const block = blocks[i]!;
    if (block.type !== "paragraph") {
      joining = null;
      unread.push(i);
      continue;
    }
    const text = plainText(block);
    if (text.trim() === "") continue;
    const field = FIELD_LINE_PATTERN.exec(text);
    if (field) {
      const label = (field[1] ?? "").trim();
      const value = (field[2] ?? "").trim();
      const key = label.toLowerCase();
      if (key === "outline" || key === "notes" || key === "tags") {
        card[key] = value;
        joining = key;
      } else {
        card.fields.push({ label, value });
        joining = null;
      }
    } else if (joining) {
      card[joining] = card[joining] === "" ? text.trim() : `${card[joining]}\n\n${text.trim()}`;
    } else {
      unread.push(i);
    }
  }
}

/**
 * Every entry card among a note's top-level blocks. Each thematic break opens a candidate that the
 * next one closes; the first heading between them must end with the marker, else the closing
 * break is tried as the next opening.
 */
export function readEntryCards(blocks: readonly MdNode[]): EntryCardRead[] {
  const cards: EntryCardRead[] = [];
  const list = blocks as MdNode[];
  let open = list.findIndex((b) => b.type === "thematicBreak");
  while (open >= 0) {
    let close = -1;
    for (let i = open + 1; i < list.length; i++) {
      if (list[i]!.type === "thematicBreak") {
        close = i;
        break;
      }
    }
    if (close < 0) break;
    let heading = -1;
    for (let i = open + 1; i < close; i++) {
      if (list[i]!.type === "heading") {
        heading = i;
        break;
      }
    }
    const text = heading >= 0 ? plainText(list[heading]!) : "";
    const marker = heading >= 0 ? ENTRY_HEADING_PATTERN.exec(text) : null;
    if (!marker) {
      open = close;
      continue;
    }
    const attrs = parseRefAttrs(marker[1] ?? "");
    const card: EntryCard = {
      name: text.slice(0, marker.index).trim(),
      alias: attrs.alias ?? "",
      color: attrs.color ?? "",
      outline: "",
      notes: "",
      tags: "",
      fields: [],
    };
    const unread: number[] = [];
    for (let i = open + 1; i < heading; i++) unread.push(i);
    readFields(list, heading + 1, close, card, unread);
    cards.push({ start: open, end: close, heading, card, unread });
    open = list.findIndex((b, i) => i > close && b.type === "thematicBreak");
  }
  return cards;
}
