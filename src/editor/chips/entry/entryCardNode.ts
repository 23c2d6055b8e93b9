// The entry card in the rich editor: the reader that turns a card's top-level blocks into one
// `refEntry` node, the block atom `ref_entry` with its `div[data-type=ref-entry]` HTML form, and
// its writer, which puts the card back in its block form.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { $nodeSchema, $remark } from "@milkdown/kit/utils";
import { readEntryCards, writeEntryCard, type EntryField, type MdNode } from "../../../syntax";
import { fieldsOfCard } from "../../../notes/entryIndex";
import { cardOf, defaultEntryFields, type EntryFields } from "./entryFields";

export const entryNodeName = "ref_entry";

/** The node's fields. */
export function fieldsOf(node: ProseNode): EntryFields {
  const attrs = node.attrs as Partial<EntryFields>;
  return {
    name: attrs.name ?? "",
    alias: attrs.alias ?? "",
    color: attrs.color ?? "",
    outline: attrs.outline ?? "",
    notes: attrs.notes ?? "",
    tagsText: attrs.tagsText ?? "",
    extraFields: (attrs.extraFields ?? []).map((field: EntryField) => ({ ...field })),
  };
}

interface EntryTreeNode extends MdNode, EntryFields {}

export const refEntryRemark = $remark("refEntryRemark", () => () => (tree: object) => {
  const root = tree as MdNode;
  const blocks = root.children ?? [];
  const cards = readEntryCards(blocks);
  if (cards.length === 0) return;
  const children: MdNode[] = [];
  let done = 0;
  for (const { start, end, card } of cards) {
    children.push(...blocks.slice(done, start));
    const entry: EntryTreeNode = { type: "refEntry", ...fieldsOfCard(card) };
    children.push(entry);
    done = end + 1;
  }
  children.push(...blocks.slice(done));
  root.children = children;
});

const defaults = defaultEntryFields();

export const refEntrySchema = $nodeSchema(entryNodeName, () => ({
  group: "block",
  atom: true,
  selectable: true,
  draggable: false,
  attrs: Object.fromEntries(Object.entries(defaults).map(([key, value]) => [key, { default: value }])),
  parseDOM: [{ tag: 'div[data-type="ref-entry"]', getAttrs: () => ({}) }],
  toDOM: (node) => ["div", { "data-type": "ref-entry", class: "tsl-ref-entry" }, String(node.attrs.name ?? "")],
  parseMarkdown: {
    match: (node) => node.type === "refEntry",
    runner: (state, node, type) => {
      const read = node as unknown as EntryFields;
      state.addNode(type, {
        name: read.name,
        alias: read.alias,
        color: read.color,
        outline: read.outline,
        notes: read.notes,
        tagsText: read.tagsText,
        extraFields: read.extraFields.map((field) => ({ ...field })),
      });
    },
  },
  toMarkdown: {
    match: (node) => node.type.name === entryNodeName,
    // The card's own Markdown: text parts escaped, the marker and the tags text as they are.
    runner: (state, node) => {
      state.addNode("html", undefined, writeEntryCard(cardOf(fieldsOf(node))));
    },
  },
}));
