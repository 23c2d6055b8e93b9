// The mention marker "@ref[alias]" as a chip kind: the alias is the payload, kept exactly as
// written (blanks included), and written back unescaped.
import { MARKER_NODES } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";

export interface MentionFields extends Record<string, string> {
  alias: string;
}

export const mentionKind: ChipKind<MentionFields> = {
  marker: "@ref",
  mdastType: "refChip",
  node: MARKER_NODES["@ref"]!,
  dataType: "ref-chip",
  remarkId: "refChipRemark",
  draggable: false,
  defaults: { alias: "" },
  read: (payload) => ({ alias: payload }),
  write: (fields) => fields.alias,
  toHtml: (fields) => ({ attrs: { class: "tsl-ref-chip" }, text: fields.alias }),
  // The HTML form keeps no alias: a pasted chip is an empty mention.
  fromHtml: () => ({ alias: "" }),
};
