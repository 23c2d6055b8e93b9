// Ordered-list labels as the CommonMark preset keeps them ("1.", "2." … from the list's start, a
// bullet list whose first item is ordered made an ordered list), but only for the lists a batch
// of transactions changed or lies inside: the preset's own plug-in walks the whole document on
// every transaction, selection moves included.
import type { Ctx } from "@milkdown/kit/ctx";
import { bulletListSchema, listItemSchema, orderedListSchema } from "@milkdown/kit/preset/commonmark";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import { $prose } from "@milkdown/kit/utils";
import { changedRanges } from "./changedRanges";
import { nodesInRanges } from "./rangeWalks";

/** Sets the label an item at `index` carries; answers whether it changed. */
function labelItem(attrs: Record<string, unknown>, index: number, order = 1): boolean {
  const label = `${index + order}.`;
  if (attrs.label === label) return false;
  attrs.label = label;
  return true;
}

function syncList(ctx: Ctx, tr: Transaction, list: ProseNode, pos: number): boolean {
  const orderedList = orderedListSchema.type(ctx);
  const listItem = listItemSchema.type(ctx);
  let changed = false;
  if (list.type === bulletListSchema.type(ctx)) {
    const first = list.maybeChild(0);
    if (first?.type !== listItem || first.attrs.listType !== "ordered") return false;
    tr.setNodeMarkup(pos, orderedList, { spread: true });
    list.forEach((item, offset, index) => {
      if (item.type !== listItem) return;
      const attrs = { ...item.attrs };
      if (labelItem(attrs, index)) tr.setNodeMarkup(pos + 1 + offset, undefined, attrs);
    });
    return true;
  }
  list.forEach((item, offset, index) => {
    if (item.type !== listItem) return;
    const attrs = { ...item.attrs };
    let itemChanged = false;
    if (attrs.listType !== "ordered") {
      attrs.listType = "ordered";
      itemChanged = true;
    }
    // As the preset does: the label decides whether the item is rewritten.
    if (list.firstChild) itemChanged = labelItem(attrs, index, (list.attrs.order as number | undefined) ?? 1);
    if (itemChanged) {
      tr.setNodeMarkup(pos + 1 + offset, undefined, attrs);
      changed = true;
    }
  });
  return changed;
}

export const listOrderPlugin = $prose((ctx) => {
  return new Plugin({
    key: new PluginKey("tslListOrder"),
    appendTransaction(transactions, _old, state) {
      if (!transactions.some((tr) => tr.docChanged)) return null;
      // What other plug-ins appended is judged with the transaction it was appended to.
      const roots = transactions.filter((tr) => !tr.getMeta("appendedTransaction"));
      if (roots.length === 0 || roots.some((tr) => tr.getMeta("addToHistory") === false || !tr.isGeneric)) return null;
      const lists = new Map<number, ProseNode>();
      const listTypes = new Set([bulletListSchema.type(ctx), orderedListSchema.type(ctx)]);
      nodesInRanges(state.doc, changedRanges(transactions), (node, pos) => {
        if (listTypes.has(node.type)) lists.set(pos, node);
      });
      const tr = state.tr;
      let changed = false;
      for (const [pos, list] of lists) if (syncList(ctx, tr, list, pos)) changed = true;
      return changed ? tr.setMeta("addToHistory", false) : null;
    },
  });
});
