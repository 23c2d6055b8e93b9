// Heading ids as the CommonMark preset gives them (the heading's text lower-cased, blanks made
// "-", a repeated id numbered "-#2", "-#3" … in document order), but set while the Markdown is
// read and afterwards recomputed only when a batch of transactions touched a heading, in the
// same batch: the preset's own plug-in walks the whole document after every change and
// dispatches a transaction of its own, which this engine pays for with a layout.
import type { Ctx } from "@milkdown/kit/ctx";
import { headingIdGenerator, headingSchema } from "@milkdown/kit/preset/commonmark";
import type { Node as ProseNode, NodeType } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey, type Transaction } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $prose } from "@milkdown/kit/utils";
import { changedRanges, replacedAny, touchesAny } from "./changedRanges";

type IdOf = (node: ProseNode) => string;

/** Numbers the second and later headings of one id, in the order they are met. */
function idCounter(idOf: IdOf) {
  const seen = new Map<string, number>();
  return (node: ProseNode): string => {
    const base = idOf(node);
    const count = (seen.get(base) ?? 0) + 1;
    seen.set(base, count);
    return count > 1 ? `${base}-#${count}` : base;
  };
}

type ParserLike = { top(): { content: ProseNode[]; attrs?: Record<string, unknown> } | undefined };

/** The heading reader with the id set from the heading's own content, counted per reading. */
export function headingIdsAtParse(ctx: Ctx): void {
  const counters = new WeakMap<object, (node: ProseNode) => string>();
  ctx.update(headingSchema.key, (previous) => (inner) => {
    const schema = previous(inner);
    const idOf = inner.get(headingIdGenerator.key);
    return {
      ...schema,
      parseMarkdown: {
        match: schema.parseMarkdown.match,
        runner: (state, node, type: NodeType) => {
          state.openNode(type, { level: node.depth as number });
          state.next(node.children);
          const open = (state as unknown as ParserLike).top()!;
          const heading = type.create(open.attrs, open.content);
          if (heading.textContent.trim() !== "") {
            if (!counters.has(state)) counters.set(state, idCounter(idOf));
            open.attrs = { ...open.attrs, id: counters.get(state)!(heading) };
          }
          state.closeNode();
        },
      },
    };
  });
}

/** The transaction that brings every heading's id up to date, or null when none is off. */
function syncIds(doc: ProseNode, tr: Transaction, heading: NodeType, idOf: IdOf): boolean {
  const next = idCounter(idOf);
  let changed = false;
  doc.descendants((node, pos) => {
    if (node.type !== heading) return !node.isTextblock;
    if (node.textContent.trim() === "") return false;
    const id = next(node);
    if (node.attrs.id !== id) {
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, id });
      changed = true;
    }
    return false;
  });
  return changed;
}

export const headingIdPlugin = $prose((ctx) => {
  const key = new PluginKey("tslHeadingIds");
  let view: EditorView | null = null;
  // A change made while composing is caught up with after the composition.
  let behind = false;
  return new Plugin({
    key,
    view(editorView) {
      view = editorView;
      return { destroy: () => (view = null) };
    },
    appendTransaction(transactions, _old, state) {
      if (!transactions.some((tr) => tr.docChanged) || transactions.some((tr) => tr.getMeta(key))) return null;
      const heading = headingSchema.type(ctx);
      const isHeading = (node: ProseNode) => node.type === heading;
      if (!behind && !touchesAny(state.doc, changedRanges(transactions), isHeading) && !replacedAny(transactions, isHeading)) return null;
      if (view?.composing) {
        behind = true;
        return null;
      }
      behind = false;
      const tr = state.tr.setMeta(key, true).setMeta("addToHistory", false);
      return syncIds(state.doc, tr, heading, ctx.get(headingIdGenerator.key)) ? tr : null;
    },
  });
});
