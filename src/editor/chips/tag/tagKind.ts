// The tag marker "#tag[name]" as a chip kind: the name is the payload, exactly as stored.
import { MARKER_NODES } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";

export interface TagChipFields extends Record<string, string> {
  tagName: string;
}

export const tagKind: ChipKind<TagChipFields> = {
  marker: "#tag",
  mdastType: "tagChip",
  node: MARKER_NODES["#tag"]!,
  dataType: "tag-chip",
  remarkId: "tagChipRemark",
  defaults: { tagName: "" },
  read: (payload) => ({ tagName: payload }),
  write: (fields) => fields.tagName,
  toHtml: (fields) => ({ attrs: { "data-tag-name": fields.tagName, class: "tsl-tag-chip" }, text: fields.tagName }),
  fromHtml: (el) => {
    const tagName = el.getAttribute("data-tag-name") ?? "";
    return isWritableTagName(tagName) ? { tagName } : null;
  },
};

/** A name the marker can hold: "]" would end it early and no marker spans a line break. */
export function isWritableTagName(name: string): boolean {
  return !/[\]\r\n]/.test(name);
}
