// The relation marker "@rel[id=…|title=…|heading=…]" as a chip kind: the target's history id, the
// title it had when the relation was made and the section; the writer cleans title and heading.
import { MARKER_NODES, readRelMention, relPayload } from "../../../syntax";
import type { ChipKind } from "../chipConstruction";

export interface RelationFields extends Record<string, string> {
  id: string;
  title: string;
  heading: string;
}

/** Builds the kind with the label an untitled relation shows. */
export function relationKind(untitled: () => string): ChipKind<RelationFields> {
  return {
    marker: "@rel",
    mdastType: "relChip",
    node: MARKER_NODES["@rel"]!,
    dataType: "rel-chip",
    remarkId: "relChipRemark",
    draggable: false,
    defaults: { id: "", title: "", heading: "" },
    read: (payload) => ({ ...readRelMention(payload) }),
    write: (fields) => relPayload(fields),
    toHtml: (fields) => ({
      attrs: { "data-id": fields.id, "data-title": fields.title, "data-heading": fields.heading, class: "tsl-rel-chip" },
      text: fields.title === "" ? untitled() : fields.title,
    }),
    fromHtml: (el) => ({
      id: el.getAttribute("data-id") ?? "",
      title: el.getAttribute("data-title") ?? "",
      heading: el.getAttribute("data-heading") ?? "",
    }),
  };
}
