// The when marker "!when[…]" as a chip kind: the payload is kept as stored, and only one that
// reads as a day, a moment or a window becomes a chip.
import { MARKER_NODES, formatWhenLabel, parseWhen } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";

export interface TextChipFields extends Record<string, string> {
  value: string;
}

export const whenKind: ChipKind<TextChipFields> = {
  marker: "!when",
  mdastType: "whenChip",
  node: MARKER_NODES["!when"]!,
  dataType: "when-chip",
  remarkId: "whenChipRemark",
  defaults: { value: "" },
  read: (payload) => (parseWhen(payload) ? { value: payload } : null),
  write: (fields) => fields.value,
  toHtml: (fields) => {
    const when = parseWhen(fields.value);
    return { attrs: { "data-when-value": fields.value, class: "tsl-when-chip" }, text: when ? formatWhenLabel(when) : fields.value };
  },
  fromHtml: (el) => ({ value: el.getAttribute("data-when-value") ?? "" }),
};
