// The status marker "!status[key]" as a chip kind: the key is the payload, kept as written even
// when it is none of the five.
import { MARKER_NODES } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";

export interface StatusChipFields extends Record<string, string> {
  status: string;
}

export const statusKind: ChipKind<StatusChipFields> = {
  marker: "!status",
  mdastType: "statusChip",
  node: MARKER_NODES["!status"]!,
  dataType: "status-chip",
  remarkId: "statusChipRemark",
  defaults: { status: "" },
  draggable: false,
  read: (payload) => ({ status: payload }),
  write: (fields) => fields.status,
  toHtml: (fields) => ({ attrs: { "data-status": fields.status, class: "tsl-status-chip" }, text: fields.status }),
  // A status the marker cannot hold stays text.
  fromHtml: (el) => {
    const status = el.getAttribute("data-status") ?? "";
    return /[\]\r\n]/.test(status) ? null : { status };
  },
};
