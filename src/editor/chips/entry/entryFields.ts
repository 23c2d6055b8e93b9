// The fields of an entry as the card node, the form and the hover card hold them, and the checks
// that keep a value from breaking the card's "#ref[…]" marker.
import type { EntryFields, RefEntry } from "../../../notes/entryIndex";
import { DEFAULT_ENTRY_COLOR, type EntryCard } from "../../../syntax";

export type { EntryFields };

/** A new entry: all empty, in the default colour. */
export const defaultEntryFields = (): EntryFields => ({
  name: "",
  alias: "",
  color: DEFAULT_ENTRY_COLOR,
  outline: "",
  notes: "",
  tagsText: "",
  extraFields: [],
});

/** A copy whose list of extra fields is its own. */
export const copyFields = (fields: EntryFields): EntryFields => ({ ...fields, extraFields: fields.extraFields.map((f) => ({ ...f })) });

/** The card the node writes. */
export const cardOf = (fields: EntryFields): EntryCard => ({
  name: fields.name,
  alias: fields.alias,
  color: fields.color,
  outline: fields.outline,
  notes: fields.notes,
  tags: fields.tagsText,
  fields: fields.extraFields,
});

/** What the hover card shows of a card in the editor: no note, no breadcrumb. */
export const entryOfFields = (fields: EntryFields): RefEntry => ({ noteId: "", breadcrumb: [], ...copyFields(fields) });

/** "|" would start another attribute, "]" end the marker, and a marker never spans a line. */
export function isWritableAttr(value: string): boolean {
  return !/[|\]\r\n]/.test(value);
}
