// The secret marker "@secret[provider=…;vault=…;entry=…;field=…]" as a chip kind: where a value
// lives in the password manager, never the value.
import { DEFAULT_SECRET_PROVIDER, DEFAULT_SECRET_VAULT, MARKER_NODES, formatSecretFields, parseSecretRef } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";

export interface SecretChipFields extends Record<string, string> {
  provider: string;
  vault: string;
  entry: string;
  field: string;
}

export const defaultSecretFields = (): SecretChipFields => ({
  provider: DEFAULT_SECRET_PROVIDER,
  vault: DEFAULT_SECRET_VAULT,
  entry: "",
  field: "",
});

/** The fields with an empty provider or vault replaced by its default. */
export function withSecretDefaults(fields: SecretChipFields): SecretChipFields {
  return {
    provider: fields.provider || DEFAULT_SECRET_PROVIDER,
    vault: fields.vault || DEFAULT_SECRET_VAULT,
    entry: fields.entry,
    field: fields.field,
  };
}

/** What the chip shows: "🔑 KeePass/entry (field)". */
export function secretLabel(fields: SecretChipFields): string {
  return `🔑 ${fields.vault}/${fields.entry} (${fields.field})`;
}

const payloadOf = (fields: SecretChipFields) => formatSecretFields(withSecretDefaults(fields));
// A payload without an entry or a field is a chip with both empty (the integrity check guards
// the words that drops).
const fieldsOf = (payload: string): SecretChipFields => {
  const ref = parseSecretRef(payload);
  return ref ? { ...ref } : defaultSecretFields();
};

export const secretKind: ChipKind<SecretChipFields> = {
  marker: "@secret",
  mdastType: "secretChip",
  node: MARKER_NODES["@secret"]!,
  dataType: "secret-chip",
  remarkId: "secretChipRemark",
  defaults: defaultSecretFields(),
  read: fieldsOf,
  write: payloadOf,
  toHtml: (fields) => ({
    attrs: { "data-secret-token": payloadOf(fields), class: "tsl-secret-chip" },
    text: secretLabel(withSecretDefaults(fields)),
  }),
  fromHtml: (el) => fieldsOf(el.getAttribute("data-secret-token") ?? ""),
};
