// The deadline marker "!deadline[…]" as a chip kind: any payload without "]" is kept as written;
// the editor shows it and does not date it.
import { MARKER_NODES } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";
import type { TextChipFields } from "../when/whenKind";

export const deadlineKind: ChipKind<TextChipFields> = {
  marker: "!deadline",
  mdastType: "deadlineChip",
  node: MARKER_NODES["!deadline"]!,
  dataType: "deadline-chip",
  remarkId: "deadlineChipRemark",
  defaults: { value: "" },
  read: (payload) => (payload === "" ? null : { value: payload }),
  write: (fields) => fields.value,
  toHtml: (fields) => ({ attrs: { "data-deadline-value": fields.value, class: "tsl-deadline-chip" }, text: `📅 ${fields.value}` }),
  fromHtml: (el) => ({ value: el.getAttribute("data-deadline-value") ?? "" }),
};
