// The entry index: pure functions over the flat note list that find every entry card of the vault,
// the entries of one alias, and the other entries that already use an alias. Mentions, the entry
// form's duplicate hint and the jump to an entry read it. The full reading of a list is kept by
// the list's identity, so the chips of one editor reading the same list parse it once; the cards
// of each note record are kept by the record's identity, so a list that changed one note parses
// that note alone.
import remarkParse from "remark-parse";
import { unified } from "unified";
import type { Note } from "../api/commands/notes";
import { ancestorIds, parentMap } from "./noteChains";
import { ENTRY_HEADING_LINE_PATTERN, type EntryCard, type EntryField, type MdNode, parseRefAttrs, readEntryCards } from "../syntax";

type IndexedNote = Pick<Note, "id" | "parent_id" | "title" | "content">;

/** An entry's fields as the card holds them. */
export interface EntryFields {
  name: string;
  alias: string;
  /** "" when the marker names none. */
  color: string;
  outline: string;
  notes: string;
  /** The Tags line as written: a run of "#tag" markers. */
  tagsText: string;
  extraFields: EntryField[];
}

/** One entry as the interface handles it. */
export interface RefEntry extends EntryFields {
  /** The note that holds it; empty for a card's own hover. */
  noteId: string;
  /** The note's ancestors' titles from the root down, then its own; empty for a card's own hover. */
  breadcrumb: string[];
}

/** The fields of a card as read, the extra fields a list of their own. */
export function fieldsOfCard(card: EntryCard): EntryFields {
  return {
    name: card.name,
    alias: card.alias,
    color: card.color,
    outline: card.outline,
    notes: card.notes,
    tagsText: card.tags,
    extraFields: card.fields.map((field) => ({ ...field })),
  };
}

/** One heading that carries an entry marker, as the cheap scan of the raw texts finds it. */
export interface RefHeading {
  noteId: string;
  name: string;
  alias: string;
  breadcrumb: string[];
}

/** The title an ancestor missing from the list shows. */
export const UNTITLED_ANCESTOR = "(untitled)";

const entryMarker = /#ref\\?\[/;
// CommonMark without extensions, as the cards are defined over it.
const parser = unified().use(remarkParse);

function breadcrumbOf(note: IndexedNote, parents: ReadonlyMap<string, string | null>, byId: ReadonlyMap<string, IndexedNote>): string[] {
  const ancestors = ancestorIds(note.id, parents).reverse();
  return [...ancestors.map((id) => byId.get(id)?.title ?? UNTITLED_ANCESTOR), note.title];
}

function readFields(note: IndexedNote): EntryFields[] {
  if (typeof note.content !== "string" || !entryMarker.test(note.content)) return [];
  let blocks: MdNode[];
  try {
    blocks = (parser.parse(note.content) as MdNode).children ?? [];
  } catch {
    return [];
  }
  return readEntryCards(blocks).map(({ card }) => fieldsOfCard(card));
}

const readByRecord = new WeakMap<IndexedNote, EntryFields[]>();

function fieldsOfNote(note: IndexedNote): EntryFields[] {
  let fields = readByRecord.get(note);
  if (!fields) readByRecord.set(note, (fields = readFields(note)));
  return fields;
}

const collected = new WeakMap<readonly IndexedNote[], RefEntry[]>();

/** Every entry of every note, in list order and then document order. */
export function collectRefEntries(notes: readonly IndexedNote[]): RefEntry[] {
  const known = collected.get(notes);
  if (known) return known;
  const parents = parentMap(notes);
  const byId = new Map(notes.map((note) => [note.id, note]));
  const entries = notes.flatMap((note) => {
    const fields = fieldsOfNote(note);
    if (fields.length === 0) return [];
    const breadcrumb = breadcrumbOf(note, parents, byId);
    return fields.map((entry) => ({ noteId: note.id, ...entry, extraFields: entry.extraFields.map((field) => ({ ...field })), breadcrumb }));
  });
  collected.set(notes, entries);
  return entries;
}

const isBlank = (text: string) => text.trim() === "";

/** The entries whose alias is exactly this one (case and blanks count); none for a blank alias. */
export function findRefEntriesByAlias(notes: readonly IndexedNote[], alias: string): RefEntry[] {
  if (isBlank(alias)) return [];
  return collectRefEntries(notes).filter((entry) => entry.alias === alias);
}

/** Every heading line that ends with an entry marker naming an alias, cards or not. */
export function scanRefHeadings(notes: readonly IndexedNote[]): RefHeading[] {
  const parents = parentMap(notes);
  const byId = new Map(notes.map((note) => [note.id, note]));
  const found: RefHeading[] = [];
  for (const note of notes) {
    if (typeof note.content !== "string" || note.content === "") continue;
    let breadcrumb: string[] | null = null;
    for (const line of note.content.split("\n")) {
      const m = ENTRY_HEADING_LINE_PATTERN.exec(line);
      if (!m) continue;
      const alias = parseRefAttrs(m[2] ?? "").alias ?? "";
      if (alias === "") continue;
      breadcrumb ??= breadcrumbOf(note, parents, byId);
      found.push({ noteId: note.id, name: (m[1] ?? "").trim(), alias, breadcrumb });
    }
  }
  return found;
}

/** The other headings using the alias: the one being edited ({noteId, alias}) is left out. */
export function findAliasDuplicates(
  notes: readonly IndexedNote[],
  alias: string,
  exclude: { noteId: string; alias: string },
): RefHeading[] {
  if (isBlank(alias)) return [];
  return scanRefHeadings(notes).filter(
    (heading) => heading.alias === alias && !(heading.noteId === exclude.noteId && heading.alias === exclude.alias),
  );
}

/** The alias a name suggests: initials of its first and last words, each with a full stop. */
export function aliasInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter((word) => word !== "");
  const initial = (word: string) => `${[...word][0]!.toUpperCase()}.`;
  if (words.length === 0) return "";
  if (words.length === 1) return initial(words[0]!);
  return initial(words[0]!) + initial(words[words.length - 1]!);
}
