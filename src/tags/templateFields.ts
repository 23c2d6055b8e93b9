// A template's fields, edited as one comma-separated text.
import { isReservedFieldLabel } from "../syntax";

export type FieldsText = { fields: string[]; reserved: null } | { fields: []; reserved: string };

/** The fields in order, duplicates kept, blanks dropped; the first reserved name refuses them all. */
export function parseTemplateFields(text: string): FieldsText {
  const fields = text
    .split(",")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  const reserved = fields.find(isReservedFieldLabel);
  return reserved === undefined ? { fields, reserved: null } : { fields: [], reserved };
}
